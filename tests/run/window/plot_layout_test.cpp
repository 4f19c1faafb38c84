// Where the graphs, boxes and buttons stand on the page, the page of each
// format, and the p[H] axis of the value residuals.
#include "run/window/plot_layout.h"

#include <gtest/gtest.h>

#include "run/window/plot_pass.h"

namespace quorim::run {
namespace {

// Checks each corner separately, so a failure shows which coordinate differs.
void expect_rect(const PlotRect& r, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                 std::int32_t y2) {
  EXPECT_EQ(r.x1, x1);
  EXPECT_EQ(r.y1, y1);
  EXPECT_EQ(r.x2, x2);
  EXPECT_EQ(r.y2, y2);
}

// On the usual 2970 x 2099 page, the main graph and the value residual graph stand side by side,
// and the volume residual graph sits under the main one, beside the panel area.
TEST(PlotLayout, PlacesEverythingOnTheUsualPage) {
  const PlotLayout p = plot_layout(2970, 2099);
  EXPECT_EQ(p.main_graph.x, 250);
  EXPECT_EQ(p.main_graph.y, 155);
  EXPECT_EQ(p.main_graph.width, 1234);
  EXPECT_EQ(p.main_graph.height, 1414);
  EXPECT_EQ(p.value_residual_graph.x, 1675);
  EXPECT_EQ(p.value_residual_graph.y, 155);
  EXPECT_EQ(p.value_residual_graph.width, 1234);
  EXPECT_EQ(p.value_residual_graph.height, 1414);
  EXPECT_EQ(p.volume_residual_graph.x, 250);
  EXPECT_EQ(p.volume_residual_graph.y, 1599);
  EXPECT_EQ(p.volume_residual_graph.width, 1234);
  EXPECT_EQ(p.volume_residual_graph.height, 480);
  expect_rect(p.panel_area, 1494, 1609, 2960, 2089);

  // Curves 1-5 down the left column, 6-10 down the right one.
  expect_rect(p.panel_box(1), 1544, 1929, 1754, 1989);
  // Boxes are 60 high and rows step down by 75, so box 5 starts at 1929 - 4 * 75 = 1629. The right
  // column is 230 to the right of the left one.
  expect_rect(p.panel_box(5), 1544, 1629, 1754, 1689);
  expect_rect(p.panel_box(6), 1774, 1929, 1984, 1989);
  expect_rect(p.panel_box(10), 1774, 1629, 1984, 1689);
  // Boxes 11-14 form a narrower third column, 150 wide. Two rows are left empty between boxes 12
  // and 13.
  expect_rect(p.panel_box(11), 2094, 1929, 2244, 1989);
  expect_rect(p.panel_box(12), 2094, 1854, 2244, 1914);
  expect_rect(p.panel_box(13), 2094, 1704, 2244, 1764);
  expect_rect(p.panel_box(14), 2094, 1629, 2244, 1689);

  // Buttons 1-6 and 7-12 fill two columns 120 wide, six rows each, stepping 75 down from 2004 to
  // 1629.
  expect_rect(p.button_box(1), 2650, 2004, 2770, 2064);
  expect_rect(p.button_box(6), 2650, 1629, 2770, 1689);
  expect_rect(p.button_box(7), 2790, 2004, 2910, 2064);
  expect_rect(p.button_box(12), 2790, 1629, 2910, 1689);
  // Buttons 13-17 are 240 wide and not in number order: 13 is at the top, then 16, 17, one empty
  // row, 15, and 14 at the bottom.
  expect_rect(p.button_box(13), 2360, 2004, 2600, 2064);
  expect_rect(p.button_box(14), 2360, 1629, 2600, 1689);
  expect_rect(p.button_box(15), 2360, 1704, 2600, 1764);
  expect_rect(p.button_box(16), 2360, 1929, 2600, 1989);
  expect_rect(p.button_box(17), 2360, 1854, 2600, 1914);
}

TEST(PlotLayout, DividesWithTruncation) {
  // 52 * 1001 / 100 = 520.52 -> 520; 48 * 1001 / 100 = 480.48 -> 480.
  const PlotLayout p = plot_layout(1001, 999);
  EXPECT_EQ(p.main_graph.width, 210);
  EXPECT_EQ(p.value_residual_graph.x, 730);
  EXPECT_EQ(p.panel_box(6).x1, 750);
  // The 300 is four rows of 75 above the bottom row, as on the usual page, where 1929 = 1629 +
  // 300.
  EXPECT_EQ(p.panel_box(6).y1, 529 + 300);
}

// holds is strict on every edge: (10, 30) lies on the left edge and (20, 40) on the top edge.
// three_quarters is 20 + 3 * 20 / 4 = 35, measured along y.
TEST(PlotLayout, RectanglesHoldOnlyPointsStrictlyInside) {
  const PlotRect r{10, 20, 30, 40};
  EXPECT_TRUE(r.holds(11, 21));
  EXPECT_FALSE(r.holds(10, 30));
  EXPECT_FALSE(r.holds(20, 40));
  EXPECT_EQ(r.centre_x(), 20);
  EXPECT_EQ(r.three_quarters(), 35);
}

// A window of 1211 x 836 gives a draw widget of 1200 x 800. Formats that follow the widget's
// proportions get a height of 2970 * 800 / 1200 = 1980.
TEST(PlotLayout, GivesEachFormatItsPage) {
  RunSettings s;
  s.plot_window = {0, 0, 1211, 836};  // a draw widget of 1200 x 800
  using enum kit::OutputFormat;
  struct Case {
    kit::OutputFormat format;
    bool a4, no_paper;
    std::int32_t height;
  };
  const Case cases[] = {
      {ps, true, false, 0},       {eps, false, true, 1980},   {pdf, false, false, 1980},
      {hpgl, false, false, 1980}, {svg, false, false, 2099},  {java, false, false, 1980},
      {wmf, false, false, 1980},  {tiff, false, false, 2099}, {png, false, false, 2099},
      {ppm, false, false, 2099},  {bmp, false, false, 2099},  {gif, false, false, 2099},
      {cons, false, false, 1980},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kit::format_row(c.format).keyword);
    const PageChoice page = page_for_format(c.format, s);
    EXPECT_EQ(page.postscript_a4, c.a4);
    EXPECT_EQ(page.no_paper, c.no_paper);
    // The page size of the A4 PostScript page is not checked.
    if (!c.a4) {
      EXPECT_EQ(page.width, 2970);
      EXPECT_EQ(page.height, c.height);
    }
  }
  s.raster_width = 1000;
  s.raster_height = 500;
  // With a 1000 x 500 raster, the height is 2970 * 500 / 1000 = 1485.
  EXPECT_EQ(page_for_format(png, s).height, 1485);
  // A zero width or a negative height gives 0.
  EXPECT_EQ(page_height_for(0, 600), 0);
  EXPECT_EQ(page_height_for(853, -1), 0);
}

// A button's key is the one capital of its label; "working..." has none.
TEST(PlotButtons, ShowTheirKeysAsTheCapitalsOfTheirLabels) {
  // The loop ends with the working button, whose key is '\0'.
  for (int n = 1; n <= kWorkingButton; ++n) {
    const std::string_view label = button_label(n);
    SCOPED_TRACE(label);
    std::string capitals;
    for (char c : label) {
      if (c >= 'A' && c <= 'Z') capitals += c;
    }
    const char key = kPlotButtons[n - 1].key;
    EXPECT_EQ(capitals, key == '\0' ? "" : std::string(1, key));
    if (key != '\0') {
      EXPECT_EQ(button_of_key(key), n);
    }
  }
  EXPECT_STREQ(button_label(kSaveAndQuitButton), "save&Quit");
  EXPECT_STREQ(button_label(kCalculateButton), "Calculate");
  // Neither 'A' nor '\0' selects a button, even though the working button stores '\0' as its key.
  EXPECT_EQ(button_of_key('A'), std::nullopt);
  EXPECT_EQ(button_of_key('\0'), std::nullopt);
}

// In mV mode the axis is reversed (bottom is the high end, top the low end), its first label is
// the whole number at or below high, and it steps by -1. In pH mode, the first label is the whole
// number at or above low and it steps by +1. For example, 11.6 gives 11 and 2.2 gives 3.
TEST(ResidualAxis, LabelsThePHAxisByMode) {
  using model::MeasurementMode;
  struct Case {
    MeasurementMode mode;
    double low, high;
    double bottom, top, first, step;
  };
  const Case cases[] = {
      {MeasurementMode::mv, 2.3, 11.6, 11.6, 2.3, 11.0, -1.0},
      {MeasurementMode::mv, 2.3, 15.2, 15.2, 2.3, 14.0, -1.0},
      {MeasurementMode::mv, 2.3, 11.0, 11.0, 2.3, 11.0, -1.0},
      {MeasurementMode::ph, -0.4, 7.5, -0.4, 7.5, 0.0, 1.0},
      {MeasurementMode::ph, 2.2, 7.5, 2.2, 7.5, 3.0, 1.0},
      {MeasurementMode::ph, 3.0, 7.5, 3.0, 7.5, 3.0, 1.0},
  };
  // The ends keep the given bounds; only their order, the first label and the step depend on the
  // mode.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.high);
    const PhAxis a = ph_axis(c.low, c.high, c.mode);
    EXPECT_EQ(a.bottom, c.bottom);
    EXPECT_EQ(a.top, c.top);
    EXPECT_EQ(a.first_label, c.first);
    EXPECT_EQ(a.step, c.step);
  }
}

}  // namespace
}  // namespace quorim::run
