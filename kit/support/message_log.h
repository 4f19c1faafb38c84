// Where the kit's warnings go: standard error, or a message file that is
// created at the first warning under a free name and then kept open.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "kit/support/file_versions.h"

namespace quorim::kit {

class MessageLog {
 public:
  explicit MessageLog(FatalHandler fail = default_fatal_handler());

  void to_console();
  // Warnings go to `path` (numbered when it exists at the first warning).
  // Naming the file that is already open keeps it.
  void to_file(const std::string& path);

  // One line.
  void write(const std::string& line);

  // The file created for the warnings; empty while none was needed.
  const std::string& file_written() const { return opened_path_; }
  int lines_written() const { return lines_; }

  const FatalHandler& fatal_handler() const { return fail_; }
  void set_fatal_handler(FatalHandler fail) { fail_ = std::move(fail); }

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  FatalHandler fail_;
  bool to_file_ = false;
  std::string requested_path_;
  std::string opened_for_;  // the requested name behind the open file
  std::string opened_path_;
  std::unique_ptr<std::FILE, Closer> file_;
  int lines_ = 0;
};

}  // namespace quorim::kit
