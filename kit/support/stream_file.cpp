#include "kit/support/stream_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kit/support/kit_util.h"

namespace quorim::kit {
std::FILE* create_stream_file(const std::string& path) {
  struct stat old {};
  const bool replaces = lstat(path.c_str(), &old) == 0;
  if (!replaces && errno != ENOENT) return nullptr;
  if (replaces && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) return nullptr;
  const bool replaces_file = replaces && S_ISREG(old.st_mode);
  if (replaces_file && access(path.c_str(), W_OK) != 0) return nullptr;

  std::string temporary;
  const int fd = create_temporary_beside(path, temporary);
  if (fd < 0) return nullptr;
  // Made with the mode of any new file (0666 less the umask), which it keeps
  // unless it replaces a regular file.
  struct stat made {};
  if (fstat(fd, &made) != 0 ||
      fchmod(fd, replaces_file ? old.st_mode & 0777 : made.st_mode & 0777) != 0 ||
      std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "w");
  if (file == nullptr) close(fd);
  return file;
}

}  // namespace quorim::kit
