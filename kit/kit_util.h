// Small helpers of the kit's own code: keyword arguments and whole files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorim::kit {

// A keyword argument upper-cased, without trailing blanks ("png " -> "PNG").
std::string normalised_keyword(std::string_view text);

// Writes the bytes as the whole file; false when it cannot be written.
bool write_file_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace quorim::kit
