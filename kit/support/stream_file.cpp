#include "kit/support/stream_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "kit/support/kit_util.h"

namespace quorim::kit {

std::FILE* create_stream_file(const std::string& path) {
  std::optional<mode_t> kept_mode;
  if (!may_take_name(path, kept_mode)) return nullptr;
  std::string temporary;
  std::optional<cleanup::RemovedOnSignal> held;
  const int fd = create_held_temporary_beside(path, temporary, held);
  if (fd < 0) return nullptr;
  // Made with the mode of any new file (0666 less the umask), which it keeps
  // unless it replaces a regular file.
  struct stat made {};
  if (fstat(fd, &made) != 0 || fchmod(fd, kept_mode.value_or(made.st_mode & 0777)) != 0 ||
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
