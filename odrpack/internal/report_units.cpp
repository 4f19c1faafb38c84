#include "odrpack/internal/report_units.h"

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

}  // namespace

bool connect_report_unit(std::int32_t unit, const std::string& path) {
  if (unit == 0) return false;
  disconnect_report_unit(unit);
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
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
  if (in == nullptr) return;
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    if (std::fwrite(buffer, 1, got, found->second.file) != got) {
      found->second.writable = false;
      break;
    }
  }
  std::fclose(in);
  if (std::fflush(found->second.file) != 0) found->second.writable = false;
}

}  // namespace detail

}  // namespace quorim::odrpack
