// The labels that automatic scaling gives an axis: apart from each other in
// every font, and the labels of a y axis within the axis.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/plot/plot.h"

namespace quorim::kit {
namespace {

// A plot in a format and font, drawing only; no file is written.
void open_page(Plot& plot, const std::string& format, const std::string& font) {
  plot.metafl(format);
  plot.page(2970, 2099);
  plot.disini();
  plot.errmod("PROTOCOL", "OFF");
  plot.pagorg("BOTTOM");
  plot.simplx();
  if (font == "Arial") {
    plot.winfnt(font);
  } else if (!font.empty()) {
    plot.psfont(font);
  }
  plot.mixalf();
}

struct Case {
  const char* format;
  const char* font;  // empty: the stroked font
  bool x_axis;
  int length, height;
  double low, high;
  int decimals;  // -2: the kit's choice
};

TEST(AxisLabels, AdjacentLabelsKeepApartInEveryFont) {
  const Case cases[] = {
      // The value residuals of a fit in the stroked font, as on a raster page.
      {"PNG ", "", true, 1234, 25, -0.306, 0.306, -2},
      {"HPGL", "", true, 1234, 25, -0.0312, 0.0295, -2},
      {"PS  ", "Helvetica-Narrow", true, 1234, 25, -0.306, 0.306, -2},
      {"PDF ", "Helvetica", true, 1234, 30, -0.196, 9.796, -2},
      {"WMF ", "Arial", true, 1234, 30, -12345.0, 98765.0, -2},
      {"JAVA", "", true, 400, 30, -2.3, 2.7, -2},
      {"TIFF", "", true, 2500, 40, 0.00012, 0.00987, -2},
      {"PNG ", "", true, 1234, 30, 2.0, 3.5, -1},
      // y axes: the volume residuals, the potentials and a short axis.
      {"PNG ", "", false, 480, 25, -0.0103, 0.0103, -2},
      {"SVG ", "Helvetica-Narrow", false, 480, 25, -0.0051, 0.0049, -2},
      {"EPS ", "Helvetica-Narrow", false, 1414, 30, -312.0, 301.0, -1},
      {"WMF ", "Arial", false, 1414, 30, 2.05, 11.9, -1},
      {"BMP ", "", false, 150, 30, 0.0, 1.0, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format << " " << c.font << (c.x_axis ? " x " : " y ")
                                    << c.length << " " << c.low << " " << c.high);
    Plot plot;
    open_page(plot, c.format, c.font);
    plot.height(c.height);
    plot.axspos(400, 400);
    plot.axslen(c.length, c.length);
    plot.ax2grf();
    plot.labels("NONE", c.x_axis ? "Y" : "X");
    if (c.decimals > -2) plot.labdig(c.decimals, c.x_axis ? "X" : "Y");
    const double values[] = {c.low, c.high};
    plot.setscl(values, 2, c.x_axis ? "X" : "Y");
    plot.graf(0, 1, 0, 1, 0, 1, 0, 1);
    plot.endgrf();

    std::vector<TextBox> labels = plot.text_boxes();
    ASSERT_GE(labels.size(), 2u);
    std::sort(labels.begin(), labels.end(), [&](const TextBox& a, const TextBox& b) {
      return c.x_axis ? a.left < b.left : a.bottom < b.bottom;
    });
    std::vector<std::string> texts;
    for (std::size_t k = 0; k < labels.size(); ++k) {
      const TextBox& box = labels[k];
      texts.push_back(box.text);
      if (k > 0) {
        const TextBox& before = labels[k - 1];
        if (c.x_axis) {
          EXPECT_LT(before.right, box.left) << before.text << " and " << box.text;
        } else {
          EXPECT_LT(before.top, box.bottom) << before.text << " and " << box.text;
        }
      }
      if (!c.x_axis) {
        // Within the axis, so that no label of a graph above or below meets
        // it; round digits of a device font overshoot their height a little.
        EXPECT_GE(box.bottom, 400 - 0.05 * c.height) << box.text;
        EXPECT_LE(box.top, 400 + c.length + 0.05 * c.height) << box.text;
      }
      // Whole-number labels are whole numbers, each a value of its own.
      if (c.decimals == -1) {
        EXPECT_EQ(box.text.find('.'), std::string::npos) << box.text;
      }
    }
    EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end());
  }
}

}  // namespace
}  // namespace quorim::kit
