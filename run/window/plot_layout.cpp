/*
 * Computes the plot page layout from the page width and height in plot units: three graph areas,
 * the panel area, the panel boxes and the button boxes, all placed by offsets from the page edges.
 * page_height_for scales a pixel aspect ratio to a page 2970 units wide. page_for_format chooses
 * A4 for paper formats, and otherwise a height that matches the raster image or the plot window's
 * draw widget.
 */
#include "run/window/plot_layout.h"

#include <cmath>
#include <limits>

namespace quorim::run {

PlotLayout plot_layout(std::int32_t w, std::int32_t h) {
  PlotLayout p;
  p.page_width = w;
  p.page_height = h;
  // For w = 2970, half = 1544, so the main graph starts at x 250 and is 1234 wide, and the
  // value-residual graph starts at 1425 + 250 = 1675.
  const std::int32_t half = 52 * w / 100;
  p.main_graph = {250, 155, half - 310, h - 685};
  p.value_residual_graph = {48 * w / 100 + 250, 155, half - 310, h - 685};
  p.volume_residual_graph = {250, h - 500, half - 310, 480};
  p.panel_area = {half - 50, h - 490, w - 10, h - 10};

  // Each box is 60 units high, from its lower-left corner x1, y1 to x1 + width, y1 + 60.
  auto box = [](std::int32_t x1, std::int32_t y1, std::int32_t width) {
    return PlotRect{x1, y1, x1 + width, y1 + 60};
  };
  for (int k = 1; k <= 10; ++k) {
    // Boxes 1 to 10 form two columns of five, 230 apart, filled from the top: k = 1 sits at h -
    // 470 + 300 = h - 170, k = 5 at h - 470, and k = 6 starts the second column at h - 170 again.
    p.panel_boxes[k - 1] = box(half + 230 * ((k - 1) / 5), h - 470 + 75 * (4 - (k - 1) % 5), 210);
  }
  // Boxes 11 to 14 take the rows h - 170, h - 245, h - 395 and h - 470 of a column 550 right of
  // half, which leaves the row at h - 320 empty.
  p.panel_boxes[10] = box(half + 550, h - 170, 150);
  p.panel_boxes[11] = box(half + 550, h - 245, 150);
  p.panel_boxes[12] = box(half + 550, h - 395, 150);
  p.panel_boxes[13] = box(half + 550, h - 470, 150);
  // The format buttons in two columns of six.
  for (int l = 1; l <= kFormatButtonCount; ++l) {
    // Button 1 sits at the top of the first column (h - 470 + 375 = h - 95), and button 7 at the
    // top of the second, 140 to the right.
    p.button_boxes[l - 1] =
        box(w - 320 + 140 * ((l - 1) / 6), h - 470 + 75 * (5 - (l - 1) % 6), 120);
  }
  p.button_boxes[kSaveAndQuitButton - 1] = box(w - 610, h - 95, 240);
  p.button_boxes[kCalculateButton - 1] = box(w - 610, h - 470, 240);
  p.button_boxes[kWorkingButton - 1] = box(w - 610, h - 395, 240);
  p.button_boxes[kPkwTextBox - 1] = box(w - 610, h - 170, 240);
  p.button_boxes[kSlopeTextBox - 1] = box(w - 610, h - 245, 240);
  return p;
}

std::int32_t page_height_for(std::int64_t width_pixels, std::int64_t height_pixels) {
  // A zero or negative pixel count gives a height of 0.
  if (width_pixels < 1 || height_pixels < 1) return 0;
  const double height =
      2970.0 / static_cast<double>(width_pixels) * static_cast<double>(height_pixels);
  // Heights at or above the int32 maximum are clamped; others are truncated, e.g. 800 x 600 pixels
  // gives 2970 / 800 * 600 = 2227.5, which becomes 2227.
  if (height >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(std::trunc(height));
}

PageChoice page_for_format(kit::OutputFormat plot_format, const RunSettings& settings) {
  PageChoice choice;
  const kit::PageKind kind = kit::format_row(plot_format).page;
  // Paper formats return before any height is computed.
  if (kind == kit::PageKind::a4_paper) {
    choice.postscript_a4 = true;
    return choice;
  }
  choice.no_paper = kind == kit::PageKind::no_paper;
  // The proportions of the raster image, or of the draw widget.
  choice.height = kind == kit::PageKind::pixels
                      ? page_height_for(settings.raster_width, settings.raster_height)
                      : page_height_for(std::int64_t{settings.plot_window.width} - 11,
                                        std::int64_t{settings.plot_window.height} - 36);
  return choice;
}

}  // namespace quorim::run
