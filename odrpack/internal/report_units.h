// The files connected to report units, which receive what the library wrote
// to its error and report files during each call.
#pragma once

#include <cstdint>
#include <string>

namespace quorim::odrpack::detail {

bool report_unit_connected(std::int32_t unit);
// Appends the whole content of a file to the unit's file; nothing when the
// unit is not connected or the file cannot be read.
void append_to_report_unit(std::int32_t unit, const std::string& path);

}  // namespace quorim::odrpack::detail
