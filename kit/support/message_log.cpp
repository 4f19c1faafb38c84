#include "kit/support/message_log.h"

namespace quorim::kit {

MessageLog::MessageLog(FatalHandler fail) : fail_(std::move(fail)) {}

void MessageLog::to_console() { to_file_ = false; }

void MessageLog::to_file(const std::string& path) {
  to_file_ = true;
  requested_path_ = path;
}

void MessageLog::write(const std::string& line) {
  ++lines_;
  if (to_file_) {
    if (!file_ || opened_for_ != requested_path_) {
      file_.reset();
      const std::string path = free_file_name_or_fail(requested_path_, fail_);
      file_.reset(std::fopen(path.c_str(), "w"));
      if (file_) {
        opened_for_ = requested_path_;
        opened_path_ = path;
      }
    }
    if (file_) {
      std::fprintf(file_.get(), "%s\n", line.c_str());
      std::fflush(file_.get());
      return;
    }
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace quorim::kit
