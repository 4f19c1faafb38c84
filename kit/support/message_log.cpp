/*
 * Sends each line to standard error, or after `to_file` to a file opened at the first write under
 * a free numbered name and kept open.
 */
#include "kit/support/message_log.h"

#include <cstdlib>

#include "files/file_versions.h"
#include "files/stream_file.h"

namespace quorim::kit {

FatalHandler default_fatal_handler() {
  return [](const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(1);
  };
}

MessageLog::MessageLog(FatalHandler fail) : fail_(std::move(fail)) {}

void MessageLog::to_console() { to_file_ = false; }

void MessageLog::to_file(const std::string& path) {
  to_file_ = true;
  requested_path_ = path;
}

void MessageLog::write(const std::string& line) {
  // Every line counts, wherever it goes.
  ++lines_;
  if (to_file_ && file_ready()) {
    std::fprintf(file_.get(), "%s\n", line.c_str());
    // Each line is flushed at once.
    std::fflush(file_.get());
    return;
  }
  // If the file cannot be had, the line goes to standard error.
  std::fprintf(stderr, "%s\n", line.c_str());
}

bool MessageLog::file_ready() {
  // Another requested path opens a new file.
  if (file_ && opened_for_ == requested_path_) return true;
  // A path already found without a free name is not tried again, so its handler is told once.
  if (no_free_name_for_ == requested_path_) return false;
  file_.reset();
  files::Placement placement;
  file_.reset(files::create_new_version_stream_file(requested_path_, placement));
  if (placement.outcome == files::Placement::Outcome::no_free_name) {
    no_free_name_for_ = requested_path_;
    if (no_free_name_) {
      no_free_name_(files::kNoFreeFileNameMessage);
    } else {
      std::fprintf(stderr, "%s\n", files::kNoFreeFileNameMessage);
    }
    return false;
  }
  if (!file_) return false;
  opened_for_ = requested_path_;
  opened_path_ = placement.name;
  return true;
}

}  // namespace quorim::kit
