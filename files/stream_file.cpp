#include "files/stream_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "files/whole_file.h"

namespace quorim::files {
namespace {

// A new file beside `path`, open for writing, that `place` then puts in
// place; removed when either fails, so that nothing takes the name that
// cannot be written.
std::FILE* make_stream_file(
    const std::string& path,
    const std::function<bool(int fd, const std::string& temporary)>& place) {
  std::string temporary;
  std::optional<RemovedOnSignal> held;
  const int fd = create_held_temporary_beside(path, temporary, held);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "w");
  if (file == nullptr) close(fd);
  if (file == nullptr || !place(fd, temporary)) {
    std::remove(temporary.c_str());
    if (file != nullptr) std::fclose(file);
    return nullptr;
  }
  return file;
}

}  // namespace

std::FILE* create_stream_file(const std::string& path) {
  std::optional<mode_t> kept_mode;
  if (!may_take_name(path, kept_mode)) return nullptr;
  return make_stream_file(path, [&](int fd, const std::string& temporary) {
    const std::optional<mode_t> mode = final_mode(fd, kept_mode);
    return mode && fchmod(fd, *mode) == 0 && std::rename(temporary.c_str(), path.c_str()) == 0;
  });
}

std::FILE* create_new_version_stream_file(const std::string& path, Placement& placement) {
  placement = planned_placement(path);
  if (placement.outcome == Placement::Outcome::no_free_name) return nullptr;
  return make_stream_file(path, [&](int /*fd*/, const std::string& temporary) {
    placement = place_under_free_name(temporary, path);
    return placement.outcome == Placement::Outcome::placed;
  });
}

}  // namespace quorim::files
