#include "odrpack/internal/report_units.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>

#include "odrpack/odrpack.h"

namespace quorim::odrpack {

namespace {

struct ReportFile {
  std::FILE* file;
  bool writable;
};

// Report units are process-wide, like the library's own logical units.
std::map<std::int32_t, ReportFile>& units() {
  static std::map<std::int32_t, ReportFile> connected;
  return connected;
}

// A write cut by a full disk ends at a block boundary, where one more byte
// needs a new block: when that byte can be added, the disk took everything.
// The file is the library's own, in the fit's private folder.
bool room_after(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool room = write(fd, "\n", 1) == 1;
  return close(fd) == 0 && room;
}

}  // namespace

bool connect_report_unit(std::int32_t unit, std::FILE* file) {
  if (unit == 0 || file == nullptr) {
    if (file != nullptr) std::fclose(file);
    return false;
  }
  disconnect_report_unit(unit);
  units()[unit] = {file, true};
  return true;
}

void disconnect_report_unit(std::int32_t unit) {
  auto found = units().find(unit);
  if (found == units().end()) return;
  std::fclose(found->second.file);
  units().erase(found);
}

bool report_unit_writable(std::int32_t unit) {
  auto found = units().find(unit);
  return found != units().end() && found->second.writable;
}

namespace detail {

bool report_unit_connected(std::int32_t unit) { return units().count(unit) != 0; }

void append_to_report_unit(std::int32_t unit, const std::string& path) {
  auto found = units().find(unit);
  if (found == units().end() || !found->second.writable) return;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    // A file the library did not make adds nothing; one that is there but
    // cannot be read would leave the report short.
    if (errno != ENOENT) found->second.writable = false;
    return;
  }
  char buffer[65536];
  std::size_t got;
  bool whole = true;
  while (whole && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    whole = std::fwrite(buffer, 1, got, found->second.file) == got;
  }
  whole = whole && std::ferror(in) == 0;
  std::fclose(in);
  if (!whole || std::fflush(found->second.file) != 0 || !room_after(path)) {
    found->second.writable = false;
  }
}

}  // namespace detail

}  // namespace quorim::odrpack
