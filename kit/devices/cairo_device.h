// Pages drawn by cairo: the screen, PostScript, EPS, PDF, SVG, PNG and the
// raster image of the other raster files.
//
// Plot units are 0.1 mm on paper devices.  On pixel devices the page is
// scaled to fit the image and centred in it, and no line is thinner than one
// pixel.
#pragma once

#include <cairo.h>

#include <string>

#include "kit/page/page.h"

namespace quorim::kit {

// Draws the page onto `cr`, `scale` device units a plot unit, the page's upper
// left corner at the device origin.  Lines are at least `min_line_width`
// device units wide.  The background is painted unless the page is transparent.
void draw_page(cairo_t* cr, const Page& page, double scale, double min_line_width);

// PostScript: with `on_paper` the page is centred on A4 landscape paper,
// otherwise the paper is the page.
bool write_postscript(const Page& page, int file, bool on_paper);
// Encapsulated PostScript; the bounding box is the paper as above.
bool write_eps(const Page& page, int file, bool on_paper);
bool write_pdf(const Page& page, int file);
bool write_svg(const Page& page, int file, int width_px, int height_px);
bool write_png(const Page& page, int file, int width_px, int height_px);
RasterImage render_raster(const Page& page, int width_px, int height_px);

}  // namespace quorim::kit
