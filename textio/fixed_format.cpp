#include "textio/fixed_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace quorim::textio {

namespace {

std::string stars(int w) { return std::string(static_cast<std::size_t>(w), '*'); }

std::string right_justified(std::string_view text, int w) {
  if (static_cast<int>(text.size()) > w) return stars(w);
  std::string field(static_cast<std::size_t>(w) - text.size(), ' ');
  field += text;
  return field;
}

// NaN and infinities in a real field: "NaN", "Inf" or "-Inf" with at least
// one blank before it, so that a record of such fields still splits into its
// fields; asterisks where the field has no room for that.
std::string non_finite(double value, int w) {
  const std::string_view text = std::isnan(value) ? "NaN" : std::signbit(value) ? "-Inf" : "Inf";
  if (w <= static_cast<int>(text.size())) return stars(w);
  return right_justified(text, w);
}

// Decimal digits of |value|, correctly rounded from its exact binary value,
// independent of the locale.
std::string digits(double magnitude, std::chars_format format, int precision) {
  // 309 integer digits of the largest double, the point and the decimals.
  std::string text(static_cast<std::size_t>(precision) + 330, '\0');
  const auto result =
      std::to_chars(text.data(), text.data() + text.size(), magnitude, format, precision);
  text.resize(static_cast<std::size_t>(result.ptr - text.data()));
  return text;
}

}  // namespace

std::string format_integer(std::int64_t value, int w) {
  if (w <= 0) return {};
  return right_justified(std::to_string(value), w);
}

std::string format_fixed(double value, int w, int d) {
  if (w <= 0) return {};
  if (d < 0) d = 0;
  if (!std::isfinite(value)) return non_finite(value, w);
  const bool negative = std::signbit(value);
  std::string text = digits(std::fabs(value), std::chars_format::fixed, d);
  if (d == 0) text += '.';
  // Below 1 the zero before the point is optional: dropped first when short.
  const bool optional_zero = text.compare(0, 2, "0.") == 0;
  if (optional_zero) text.erase(0, 1);
  int room = w - static_cast<int>(text.size()) - (negative ? 1 : 0);
  if (room < 0 || w == 1 || (w == 2 && negative)) return stars(w);
  if (optional_zero && room > 0) text.insert(0, 1, '0');
  if (negative) text.insert(0, 1, '-');
  return right_justified(text, w);
}

std::string format_exponent(double value, int w, int d) {
  if (w <= 0) return {};
  if (d < 0) d = 0;
  if (!std::isfinite(value)) return non_finite(value, w);
  std::string text = digits(std::fabs(value), std::chars_format::scientific, d);
  const std::size_t e = text.find('e');
  std::string mantissa = text.substr(0, e);
  if (d == 0) mantissa += '.';
  const int exponent = std::atoi(text.c_str() + e + 1);
  const int magnitude = std::abs(exponent);
  std::string field = std::signbit(value) ? "-" : "";
  field += mantissa;
  char tail[8];
  if (magnitude <= 99) {
    tail[0] = 'E';
    tail[1] = exponent < 0 ? '-' : '+';
    tail[2] = static_cast<char>('0' + magnitude / 10);
    tail[3] = static_cast<char>('0' + magnitude % 10);
    field.append(tail, 4);
  } else if (magnitude <= 999) {
    tail[0] = exponent < 0 ? '-' : '+';
    tail[1] = static_cast<char>('0' + magnitude / 100);
    tail[2] = static_cast<char>('0' + magnitude / 10 % 10);
    tail[3] = static_cast<char>('0' + magnitude % 10);
    field.append(tail, 4);
  } else {
    return stars(w);
  }
  return right_justified(field, w);
}

std::string format_text(std::string_view text, int w) {
  if (w <= 0) return {};
  if (static_cast<int>(text.size()) >= w) return std::string(text.substr(0, w));
  return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + std::string(text);
}

std::string blanks(int n) { return std::string(n > 0 ? static_cast<std::size_t>(n) : 0, ' '); }

}  // namespace quorim::textio
