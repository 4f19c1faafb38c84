// Windows metafile of a page.
#pragma once

#include <string>

#include "kit/page/page.h"

namespace quorim::kit {

// Writes the page as a placeable Windows metafile (Aldus header), in logical
// units of at most 0.01 mm chosen so that the page fits 16-bit coordinates:
// the page's background (unless transparent) and fill first, then its items.
// Lines are solid pens (dashed lines are split into their dashes), filled
// polygons a solid brush without an outline (at most 32,767 points), and text
// runs TextOut in a font made by CreateFontIndirect with the run's height as
// the character height, aligned at the left end of the base line.  Greek
// without Latin letters is written in the Symbol font, Greek mixed with Latin
// letters in the Greek character set, other texts in Windows-1252.  Returns
// false when the file cannot be written.
bool write_wmf(const Page& page, int file);

}  // namespace quorim::kit
