#include "files/file_versions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace quorim::files {
namespace {

constexpr int kMaxVersion = 9999;

bool taken(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

// The first free version from number `first` on; none when all are taken.
std::optional<int> free_version(const std::string& path, int first) {
  for (int n = first; n <= kMaxVersion; ++n) {
    if (!taken(numbered_file_name(path, n))) return n;
  }
  return std::nullopt;
}

// 0 when `from` now has the name `to`, else the error: EEXIST when something
// holds the name, which stays as it was.
int move_without_replacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without that kind of rename: a link refuses a held name too.
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  unlink(from.c_str());
  return 0;
}

}  // namespace

std::string numbered_file_name(const std::string& path, int n) {
  if (n == 0) return path;
  const std::size_t slash = path.find_last_of('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot < name_start) dot = path.size();
  return path.substr(0, dot) + "_" + std::to_string(n) + path.substr(dot);
}

std::optional<std::string> free_file_name(const std::string& path) {
  const std::optional<int> n = free_version(path, 0);
  if (!n) return std::nullopt;
  return numbered_file_name(path, *n);
}

Placement planned_placement(const std::string& path) {
  Placement placement;
  if (const std::optional<std::string> free = free_file_name(path)) {
    placement.name = *free;
  } else {
    placement.outcome = Placement::Outcome::no_free_name;
  }
  return placement;
}

Placement place_under_free_name(const std::string& temporary, const std::string& path) {
  Placement placement;
  for (std::optional<int> n = free_version(path, 0); n; n = free_version(path, *n + 1)) {
    placement.name = numbered_file_name(path, *n);
    const int error = move_without_replacing(temporary, placement.name);
    if (error == 0) placement.outcome = Placement::Outcome::placed;
    if (error != EEXIST) return placement;
  }
  placement.outcome = Placement::Outcome::no_free_name;
  return placement;
}

}  // namespace quorim::files
