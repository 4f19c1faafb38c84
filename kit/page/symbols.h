// The kit's symbols 0 to 23:
//   0 square          8 square with plus     16 filled square
//   1 triangle        9 diamond with plus    17 filled triangle
//   2 plus           10 circle with plus     18 filled diamond
//   3 cross          11 circle with cross    19 filled triangle, point down
//   4 star of lines  12 five-pointed star    20 filled hexagon
//   5 diamond        13 filled star          21 filled circle (a dot)
//   6 triangle, point down  14 hexagon       22 pentagon
//   7 square with cross     15 circle        23 filled pentagon
#pragma once

#include <vector>

#include "kit/page/page.h"

namespace quorim::kit {

constexpr int kSymbolCount = 24;

// Adds symbol `number` centred at `centre`, `size` plot units across.
void add_symbol(std::vector<Primitive>& items, int number, Point centre, double size, Rgb colour);

}  // namespace quorim::kit
