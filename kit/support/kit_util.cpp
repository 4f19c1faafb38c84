#include "kit/support/kit_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>

namespace quorim::kit {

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
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

namespace {

// Flushes the file to the disk; false when that fails.
bool flush_to_disk(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool flushed = fsync(fd) == 0;
  return close(fd) == 0 && flushed;
}

}  // namespace

std::string normalised_keyword(std::string_view text) {
  std::string out(text);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

bool write_file_bytes(const std::string& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  return static_cast<bool>(file);
}

bool write_file_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return write_file_bytes(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool write_whole_file(const std::string& path,
                      const std::function<bool(const std::string& temporary)>& write) {
  struct stat old {};
  const bool replaces = lstat(path.c_str(), &old) == 0;
  if (replaces && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) return false;
  // A regular file that could not be rewritten in place stays protected.
  if (replaces && S_ISREG(old.st_mode) && access(path.c_str(), W_OK) != 0) return false;

  std::string temporary;
  const int fd = create_temporary_beside(path, temporary);
  if (fd < 0) return false;
  bool ok = !(replaces && S_ISREG(old.st_mode)) || fchmod(fd, old.st_mode & 0777) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && write(temporary) && flush_to_disk(temporary) &&
       std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

bool write_whole_text_file(const std::string& path, std::string_view text) {
  return write_whole_file(
      path, [text](const std::string& temporary) { return write_file_bytes(temporary, text); });
}

}  // namespace quorim::kit
