/*
 * Maps colour numbers to RGB. Numbers 0–15 index a fixed 16-entry VGA table, where reversed mode
 * swaps black and white. Numbers from kExplicitColourBase upward cover 24 bits of packed RGB, with
 * red in the low byte.
 */
#include "kit/page/colours.h"

#include <array>

namespace quorim::kit {
namespace {

constexpr std::array<Rgb, 16> kVga = {{
    {0, 0, 0},        // 0 black
    {0, 0, 170},      // 1 blue
    {0, 170, 0},      // 2 green
    {0, 170, 170},    // 3 cyan
    {170, 0, 0},      // 4 red
    {170, 0, 170},    // 5 magenta
    {170, 85, 0},     // 6 brown
    {170, 170, 170},  // 7 light grey
    {85, 85, 85},     // 8 dark grey
    {85, 85, 255},    // 9 light blue
    {85, 255, 85},    // 10 light green
    {85, 255, 255},   // 11 light cyan
    {255, 85, 85},    // 12 light red
    {255, 85, 255},   // 13 light magenta
    {255, 255, 85},   // 14 yellow
    {255, 255, 255},  // 15 white
}};

}  // namespace

std::optional<Rgb> colour_of(std::int32_t number, bool reversed) {
  if (number >= 0 && number < static_cast<std::int32_t>(kVga.size())) {
    // Example: in reversed mode, 0 becomes 15 and so draws white; 15 draws black.
    if (reversed && (number == 0 || number == 15)) number = 15 - number;
    return kVga[static_cast<std::size_t>(number)];
  }
  if (number >= kExplicitColourBase && number <= kExplicitColourBase + 0xFFFFFF) {
    const std::int32_t rgb = number - kExplicitColourBase;
    // Example: base + 0x010203 gives r 3, g 2, b 1, and base + 0xFF gives pure red.
    return Rgb{static_cast<std::uint8_t>(rgb & 0xFF), static_cast<std::uint8_t>((rgb >> 8) & 0xFF),
               static_cast<std::uint8_t>((rgb >> 16) & 0xFF)};
  }
  // Negative numbers, 16 to 16777215, and numbers above the explicit range give no colour.
  return std::nullopt;
}

Rgb background_of(bool reversed) { return reversed ? Rgb{255, 255, 255} : Rgb{0, 0, 0}; }

int colour_distance2(Rgb a, Rgb b) {
  const int dr = a.r - b.r;
  const int dg = a.g - b.g;
  const int db = a.b - b.b;
  // The largest result, 3 × 255² = 195,075, fits an int.
  return dr * dr + dg * dg + db * db;
}

}  // namespace quorim::kit
