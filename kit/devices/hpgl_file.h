// HP-GL plot file of a page.
#pragma once

#include <string>

#include "kit/page/page.h"

namespace quorim::kit {

// Writes the page as HP-GL/2 in plotter units of 0.025 mm (a plot unit is
// 0.1 mm): the page's background (unless transparent) and fill first, then
// its items.  The pens are the page's colours in the order of their first use
// (at most 255; further colours take the nearest pen); dashed lines are split
// into their dashes; filled polygons use polygon mode and FP; text runs become
// labels in the plotter's own font (printable ASCII, else '?').  Returns false
// when the text cannot be made whole in memory or the file cannot be written.
bool write_hpgl(const Page& page, int file);

}  // namespace quorim::kit
