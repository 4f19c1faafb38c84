/*
 * Converts doubles to and from text with `to_chars` and `from_chars`, which ignore the locale.
 */
#include "kit/support/decimal_text.h"

#include <charconv>
#include <cmath>

namespace quorim::kit {

// Negative `decimals` count as 0. Text longer than the buffer gives "*": 1e308 with 100 decimals
// needs 410 characters.
std::string fixed_decimal(double value, int decimals) {
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed,
                                    decimals < 0 ? 0 : decimals);
  if (result.ec != std::errc()) return "*";
  return std::string(text, result.ptr);
}

std::optional<double> parse_decimal(std::string_view text) {
  // from_chars takes no leading '+'.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be read: "1.5x" gives none. "inf" and "nan" parse but are refused, and
  // "+-5" keeps its '+' and fails.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

}  // namespace quorim::kit
