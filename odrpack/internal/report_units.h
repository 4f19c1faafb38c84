// The files connected to report units, which receive what the library wrote
// to its error and report files during each call.
#pragma once

#include <cstdint>
#include <string>

namespace quorim::odrpack::detail {

bool report_unit_connected(std::int32_t unit);
// Appends the whole content of a file that the library wrote to the unit's
// file; nothing when the unit is not connected or the library made no such
// file.  A file that cannot be read back makes the unit not writable.
// The library writes through buffers and drops without a word what a full
// disk does not take, so a file that has no room for another byte may have
// been cut: the unit then counts as not writable.
void append_to_report_unit(std::int32_t unit, const std::string& path);

}  // namespace quorim::odrpack::detail
