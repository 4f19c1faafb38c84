#include "files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <random>

#include "files/removal_on_signal.h"

namespace quorim::files {

// A new, empty file beside `path` whose name no one else holds, created with
// the mode of any new file (0666 less the umask).  -1 when none can be made.
int create_temporary_beside(const std::string& path, std::string& temporary) {
  const std::size_t slash = path.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  // A dot file named after the final one, short enough for any name length.
  const std::string base = path.substr(directory.size()).substr(0, 200);
  static std::mt19937_64 random(std::random_device{}() ^ static_cast<std::uint64_t>(getpid()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%012llx",
                  static_cast<unsigned long long>(random() & 0xffffffffffffULL));
    temporary = directory + "." + base + suffix;
    const int fd = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

int create_held_temporary_beside(const std::string& path, std::string& temporary,
                                 std::optional<RemovedOnSignal>& held) {
  const EndingSignalsBlocked blocked;
  const int fd = create_temporary_beside(path, temporary);
  if (fd < 0) return fd;
  held.emplace(temporary, RemovedOnSignal::Kind::file);
  if (held->held()) return fd;
  // A file that a signal would leave behind is not made.
  unlink(temporary.c_str());
  close(fd);
  held.reset();
  return -1;
}

bool may_take_name(const std::string& path, std::optional<mode_t>& kept_mode) {
  kept_mode.reset();
  struct stat old {};
  if (lstat(path.c_str(), &old) != 0) return errno == ENOENT;
  if (S_ISLNK(old.st_mode)) return true;
  // A regular file that could not be rewritten in place stays protected.
  if (!S_ISREG(old.st_mode) || access(path.c_str(), W_OK) != 0) return false;
  kept_mode = old.st_mode & 0777;
  return true;
}

bool write_file_bytes(int file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(file, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool write_file_bytes(int file, const std::vector<std::uint8_t>& bytes) {
  return write_file_bytes(
      file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<mode_t> final_mode(int file, const std::optional<mode_t>& kept_mode) {
  struct stat made {};
  if (fstat(file, &made) != 0) return std::nullopt;
  return kept_mode.value_or(made.st_mode & 0777);
}

namespace {

// A new temporary file beside `path`, filled by `write`, flushed and given
// its final mode (`kept_mode`, or that of any new file); then `place` puts it
// in place.  Removed when anything fails.
bool write_then_place(const std::string& path, const std::optional<mode_t>& kept_mode,
                      const std::function<bool(int file)>& write,
                      const std::function<bool(const std::string& temporary)>& place) {
  std::string temporary;
  std::optional<RemovedOnSignal> held;
  const int fd = create_held_temporary_beside(path, temporary, held);
  if (fd < 0) return false;
  // The owner writes it while it is incomplete, whatever the umask, and it
  // takes its final mode before it takes the name.
  const std::optional<mode_t> mode = final_mode(fd, kept_mode);
  bool ok = false;
  try {
    ok = mode && fchmod(fd, 0600) == 0 && write(fd) && fsync(fd) == 0 && fchmod(fd, *mode) == 0;
  } catch (...) {
    // A text that could not be made (no memory) leaves nothing behind.
    close(fd);
    unlink(temporary.c_str());
    throw;
  }
  ok = close(fd) == 0 && ok;
  ok = ok && place(temporary);
  if (!ok) unlink(temporary.c_str());
  return ok;
}

}  // namespace

bool write_whole_file(const std::string& path, const std::function<bool(int file)>& write) {
  std::optional<mode_t> kept_mode;
  if (!may_take_name(path, kept_mode)) return false;
  return write_then_place(path, kept_mode, write, [&path](const std::string& temporary) {
    return std::rename(temporary.c_str(), path.c_str()) == 0;
  });
}

Placement write_whole_new_version(const std::string& path,
                                  const std::function<bool(int file)>& write) {
  Placement placement = planned_placement(path);
  if (placement.outcome == Placement::Outcome::no_free_name) return placement;
  write_then_place(path, std::nullopt, write, [&](const std::string& temporary) {
    placement = place_under_free_name(temporary, path);
    return placement.outcome == Placement::Outcome::placed;
  });
  return placement;
}

}  // namespace quorim::files
