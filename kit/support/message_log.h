// Where the kit's warnings go: standard error, or a message file that is
// created at the first warning under a free name and then kept open.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quorim::kit {

// Called when a screen operation cannot go on (no plot window is open); it
// must not return.  The default writes the text to standard error and ends
// the process with status 1.
using FatalHandler = std::function<void(const std::string& message)>;
FatalHandler default_fatal_handler();

// Told that no free name is left for the message file, with the text "More
// than 9999 file versions!"; the kit goes on.
using NoFreeNameHandler = std::function<void(const std::string& message)>;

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
  // When no free name is left for the message file, this handler is told
  // once for that name (without one, the text goes to standard error), and
  // the warnings go to standard error.
  void set_no_free_name_handler(NoFreeNameHandler handler) { no_free_name_ = std::move(handler); }

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  // The file for the requested name, opened at need; false when there is
  // none.
  bool file_ready();

  FatalHandler fail_;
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
