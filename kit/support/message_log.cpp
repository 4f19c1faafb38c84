#include "kit/support/message_log.h"

#include "files/stream_file.h"

namespace quorim::kit {

MessageLog::MessageLog(files::FatalHandler fail) : fail_(std::move(fail)) {}

void MessageLog::to_console() { to_file_ = false; }

void MessageLog::to_file(const std::string& path) {
  to_file_ = true;
  requested_path_ = path;
}

void MessageLog::write(const std::string& line) {
  ++lines_;
  if (to_file_ && file_ready()) {
    std::fprintf(file_.get(), "%s\n", line.c_str());
    std::fflush(file_.get());
    return;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

bool MessageLog::file_ready() {
  if (file_ && opened_for_ == requested_path_) return true;
  if (no_free_name_for_ == requested_path_) return false;
  file_.reset();
  files::Placement placement;
  file_.reset(files::create_new_version_stream_file(requested_path_, placement));
  if (placement.outcome == files::Placement::Outcome::no_free_name) {
    if (!no_free_name_) files::fail_for_no_free_name(fail_);
    no_free_name_for_ = requested_path_;
    no_free_name_(files::kNoFreeFileNameMessage);
    return false;
  }
  if (!file_) return false;
  opened_for_ = requested_path_;
  opened_path_ = placement.name;
  return true;
}

}  // namespace quorim::kit
