// Keyword arguments of the kit's operations.
#pragma once

#include <string>
#include <string_view>

namespace quorim::kit {

// A keyword argument upper-cased, without trailing blanks ("png " -> "PNG").
std::string normalised_keyword(std::string_view text);

}  // namespace quorim::kit
