// Where the kit's warnings go: standard error, or a message file that is
// created at the first warning under a free name and then kept open.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "files/file_versions.h"

namespace quorim::kit {

// Told that no free name is left for the message file, with the text "More
// than 9999 file versions!"; unlike a fatal handler it may return.
using NoFreeNameHandler = std::function<void(const std::string& message)>;

class MessageLog {
 public:
  explicit MessageLog(files::FatalHandler fail = files::default_fatal_handler());

  void to_console();
  // Warnings go to `path` (numbered when it exists at the first warning).
  // Naming the file that is already open keeps it.
  void to_file(const std::string& path);

  // One line.
  void write(const std::string& line);

  // The file created for the warnings; empty while none was needed.
  const std::string& file_written() const { return opened_path_; }
  int lines_written() const { return lines_; }

  const files::FatalHandler& fatal_handler() const { return fail_; }
  void set_fatal_handler(files::FatalHandler fail) { fail_ = std::move(fail); }
  // Without this handler, no free name for the message file ends the process
  // through the fatal handler.  With it, the handler is told once for that
  // name, and the warnings go to standard error.
  void set_no_free_name_handler(NoFreeNameHandler handler) { no_free_name_ = std::move(handler); }

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  // The file for the requested name, opened at need; false when there is
  // none.
  bool file_ready();

  files::FatalHandler fail_;
  NoFreeNameHandler no_free_name_;
  bool to_file_ = false;
  std::string requested_path_;
  std::string opened_for_;  // the requested name behind the open file
  std::string opened_path_;
  std::optional<std::string> no_free_name_for_;  // every version taken
  std::unique_ptr<std::FILE, Closer> file_;
  int lines_ = 0;
};

}  // namespace quorim::kit
