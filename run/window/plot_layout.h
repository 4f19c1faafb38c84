// Where everything stands on the plot page: the three axis systems, the
// side panel's curve boxes and skip controls, the buttons, and how the page
// is set for each output format.
//
// Plot units with the origin at the lower left corner of the page, x to the
// right and y upward; every division truncates toward zero.
#pragma once

#include <array>
#include <cstdint>

#include "kit/devices/plot_formats.h"
#include "run/run_settings.h"
#include "run/window/plot_buttons.h"

namespace quorim::run {

// A rectangle by its lower left (x1, y1) and upper right (x2, y2) corners.
struct PlotRect {
  std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;

  // Strictly inside.
  bool holds(std::int32_t x, std::int32_t y) const { return x1 < x && x < x2 && y1 < y && y < y2; }
  std::int32_t centre_x() const { return (x1 + x2) / 2; }
  std::int32_t centre_y() const { return (y1 + y2) / 2; }
  // Three quarters of the height: the anchor of a text centred in the box.
  std::int32_t three_quarters() const { return (3 * y2 + y1) / 4; }
  std::int32_t width() const { return x2 - x1; }
  std::int32_t height() const { return y2 - y1; }
};

// An axis system: lower left corner and axis lengths.
struct AxisPlace {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
};

inline constexpr int kPanelBoxCount = 14;  // curve boxes 1-10, skip controls 11-14

// Panel boxes 1 to 10 are the curve boxes (box k for curve k); box 6 heads
// the right column.  Then come the four skip controls.
inline constexpr int kRightColumnBox = 6;
inline constexpr int kPlusStartBox = 11;   // "+start": one datum less skipped at the start
inline constexpr int kPlusEndBox = 12;     // "+end"
inline constexpr int kMinusStartBox = 13;  // "-start": one datum more skipped at the start
inline constexpr int kMinusEndBox = 14;    // "-end"

// Button box n is the box of button n; after the buttons come the places
// of two texts.
inline constexpr int kPkwTextBox = kWorkingButton + 1;    // the place of the "pKw=" text
inline constexpr int kSlopeTextBox = kWorkingButton + 2;  // the place of the "m=" text
inline constexpr int kButtonBoxCount = kSlopeTextBox;

// The two VGA colours of the panel that the settings do not give.
inline constexpr std::int32_t kVgaLightGrey = 7;  // box of a curve that is not selected
inline constexpr std::int32_t kVgaDarkGrey = 8;   // box without a curve, and "working..."

struct PlotLayout {
  std::int32_t page_width = 0;
  std::int32_t page_height = 0;
  AxisPlace main_graph;
  AxisPlace value_residual_graph;
  AxisPlace volume_residual_graph;
  PlotRect panel_area;
  std::array<PlotRect, kPanelBoxCount> panel_boxes{};
  std::array<PlotRect, kButtonBoxCount> button_boxes{};

  // k and l from 1.
  const PlotRect& panel_box(int k) const { return panel_boxes[k - 1]; }
  const PlotRect& button_box(int l) const { return button_boxes[l - 1]; }
};

PlotLayout plot_layout(std::int32_t page_width, std::int32_t page_height);

// How the page is set for a format.
struct PageChoice {
  bool postscript_a4 = false;  // setpag("PS4L") and no page call
  bool no_paper = false;       // pagmod("NONE") first
  std::int32_t width = 2970;
  std::int32_t height = 0;
};

PageChoice page_for_format(kit::OutputFormat plot_format, const RunSettings& settings);

// 2970 / width * height, truncated; 0 for a side below 1 pixel, which the
// kit refuses as a page height.
std::int32_t page_height_for(std::int64_t width_pixels, std::int64_t height_pixels);

}  // namespace quorim::run
