// Numbers written with a decimal point, whatever the locale: the kit's
// files and labels never take the user's decimal comma.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorim::kit {

// `value` with `decimals` digits after the point ("-0.25", "352.83").
std::string fixed_decimal(double value, int decimals);

// The number that the whole of `text` spells ("-3", "0.5"); none otherwise.
std::optional<double> parse_decimal(std::string_view text);

}  // namespace quorim::kit
