// How texts are set: the stroked font's points on the base line, and a
// script set over the script before it, in every font.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kit/page/fonts.h"
#include "kit/plot/plot.h"

namespace quorim::kit {
namespace {

TEST(TextLayout, PeriodAndCommaOfTheStrokedFontSitOnTheBaseLine) {
  const StrokeGlyph& period = stroke_glyph('.', false);
  const StrokeGlyph& comma = stroke_glyph(',', false);
  EXPECT_NEAR(period.low, 0.0, 0.01);
  EXPECT_LT(period.high, 0.15);
  EXPECT_NEAR(comma.high, period.high, 0.01);  // the same dot
  EXPECT_LT(comma.low, -0.1);                  // its tail below the line
  // The digits stand on the same line.
  EXPECT_NEAR(stroke_glyph('0', false).low, 0.0, 0.01);
}

// The width of each text as the kit sets it in a format and font.
std::vector<double> widths(const std::string& format, const std::string& font,
                           const std::vector<std::string>& texts) {
  Plot plot;
  plot.metafl(format);
  plot.disini();
  plot.errmod("PROTOCOL", "OFF");
  plot.smxalf("GREEK", "#", "#", 1);
  plot.smxalf("INSTRUCTION", "^", "^", 2);
  if (font == "Arial") {
    plot.winfnt(font);
  } else if (!font.empty()) {
    plot.psfont(font);
  }
  plot.mixalf();
  plot.height(100);
  for (const std::string& text : texts) plot.messag(text, 100, 100);
  std::vector<double> out;
  for (const TextBox& box : plot.text_boxes()) out.push_back(box.right - box.left);
  return out;
}

TEST(TextLayout, AStepBackAfterAScriptSetsTheNextScriptOverIt) {
  const std::pair<const char*, const char*> fonts[] = {
      {"PNG ", ""}, {"PS  ", "Helvetica-Narrow"}, {"PDF ", "Helvetica"}, {"WMF ", "Arial"}};
  for (const auto& [format, font] : fonts) {
    SCOPED_TRACE(format);
    // The pair is as wide as the wider script, and what follows starts
    // behind it.
    for (const std::string end : {"", "="}) {
      const std::vector<double> w = widths(format, font,
                                           {"#b#]1$^C-3^[A$" + end, "#b#]1$" + end, "#b#[A$" + end,
                                            "#b#]MM$^C-3^[A$" + end, "#b#]MM$" + end});
      ASSERT_EQ(w.size(), 5u);
      EXPECT_NEAR(w[0], std::max(w[1], w[2]), 1e-9);
      EXPECT_NEAR(w[3], w[4], 1e-9);
    }
  }
}

}  // namespace
}  // namespace quorim::kit
