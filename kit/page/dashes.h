// Splitting a dashed polyline into its drawn pieces, for devices whose
// lines know no dash patterns of their own.
#pragma once

#include <vector>

#include "kit/page/page.h"

namespace quorim::kit {

// The "on" pieces of a polyline drawn with the dash pattern `dash`
// (alternating on and off lengths, repeated along the whole polyline, an odd
// count continuing with "off" for the first length).  A solid line (empty
// pattern, or one without a positive length, or with a negative length) is
// one piece.  A piece of zero length has two equal points.
std::vector<std::vector<Point>> dash_pieces(const std::vector<Point>& points,
                                            const std::vector<double>& dash);

}  // namespace quorim::kit
