// Colour numbers: 0 to 15 index the VGA table, 16777216 + r + 256 g + 65536 b
// is an explicit colour.
#pragma once

#include <cstdint>
#include <optional>

#include "kit/page/page.h"

namespace quorim::kit {

constexpr std::int32_t kExplicitColourBase = 16777216;

// The colour that a number stands for; none for a number that is neither a
// table index nor an explicit colour.  In reversed mode black (0) and white
// (15) change places, so that the table's white draws on a white page.
std::optional<Rgb> colour_of(std::int32_t number, bool reversed);

// The squared distance of two colours in RGB, for the nearest colour of a
// palette.
int colour_distance2(Rgb a, Rgb b);

// The page's own background: black, or white in reversed mode.
Rgb background_of(bool reversed);

}  // namespace quorim::kit
