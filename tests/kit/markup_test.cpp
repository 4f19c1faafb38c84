/*
 * Tests parse_markup, which turns a label into runs, each with text, a vertical offset, a size
 * scale, a Greek flag, a horizontal shift and an over-previous flag. with_shifts turns the markup
 * on, with '#' switching to Greek and '^' around instructions. In the cases, ']' starts a lowered
 * index, '[' a raised exponent and '$' ends the level. Markup switched off leaves the text whole,
 * and bad instructions are dropped and reported.
 */
#include "kit/page/markup.h"

#include <gtest/gtest.h>

namespace quorim::kit {
namespace {

MarkupOptions with_shifts() {
  MarkupOptions options;
  options.enabled = true;
  options.greek_open = options.greek_close = '#';
  options.instruction_open = options.instruction_close = '^';
  return options;
}

// Nested levels multiply the scale and add the inner step scaled by the outer size. For example,
// "3" in "c]CO]3$" sits at kDown + kDown * kSmall with size kSmall squared.
constexpr double kUp = kMarkupRaise, kDown = -kMarkupLower, kSmall = kMarkupScale;

TEST(Markup, SplitsTextsIntoRunsOfPositionSizeAndAlphabet) {
  struct Case {
    const char* text;
    std::vector<MarkupRun> runs;
  };
  const Case cases[] = {
      {"E (mV)", {{"E (mV)", 0, 1, false, 0}}},
      {"V]$ (cm[3$)",
       {{"V", 0, 1, false, 0},
        {" (cm", 0, 1, false, 0},
        {"3", kUp, kSmall, false, 0},
        {")", 0, 1, false, 0}}},
      {"E]c$-E]m$",
       {{"E", 0, 1, false, 0},
        {"c", kDown, kSmall, false, 0},
        {"-E", 0, 1, false, 0},
        {"m", kDown, kSmall, false, 0}}},
      // An index of an index, then an exponent of the first index.
      {"c]CO]3$][2-$",
       {{"c", 0, 1, false, 0},
        {"CO", kDown, kSmall, false, 0},
        {"3", kDown + kDown * kSmall, kSmall * kSmall, false, 0},
        {"2-", kDown + kUp * kSmall, kSmall * kSmall, false, 0}}},
      // Greek letter, index 1, a step back and the exponent A over the index.
      {"lg]]] $#b#]1$^C-3^[A$=",
       {{"lg", 0, 1, false, 0},
        {" ", kDown * (1 + kSmall + kSmall * kSmall), kSmall * kSmall * kSmall, false, 0},
        {"b", 0, 1, true, 0},
        {"1", kDown, kSmall, false, 0},
        {"A", kUp, kSmall, false, 0, true},
        {"=", 0, 1, false, 0}}},
      // Moves after base-line text go by fifths of the height.
      {"x^C-3^y^C2.5^z",
       {{"x", 0, 1, false, 0}, {"y", 0, 1, false, -0.6}, {"z", 0, 1, false, 0.5}}},
  };
  // The doubles are compared with a 1e-12 tolerance because offsets and scales are products of the
  // constants. In the last case the moves of -3 and 2.5 become shifts of -0.6 and 0.5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<MarkupRun> runs = parse_markup(c.text, with_shifts());
    ASSERT_EQ(runs.size(), c.runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(runs[i].text, c.runs[i].text);
      EXPECT_NEAR(runs[i].offset, c.runs[i].offset, 1e-12);
      EXPECT_NEAR(runs[i].scale, c.runs[i].scale, 1e-12);
      EXPECT_EQ(runs[i].greek, c.runs[i].greek);
      EXPECT_NEAR(runs[i].shift, c.runs[i].shift, 1e-12);
      EXPECT_EQ(runs[i].over_previous, c.runs[i].over_previous);
    }
  }
}

TEST(Markup, WithoutMixedAlphabetsEveryCharacterStandsForItself) {
  MarkupOptions options = with_shifts();
  options.enabled = false;
  // With the markup off, '[', '$', '#' and '^' are all kept as literal characters in one run.
  const std::vector<MarkupRun> runs = parse_markup("cm[3$ #b# ^C-3^", options);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "cm[3$ #b# ^C-3^");
}

TEST(Markup, UnknownOrUnfinishedInstructionsAreLeftOutAndNamed) {
  std::vector<std::string> problems;
  // "^X1^" is unknown and "^C2" has no closing '^'. Each is reported in order, and the text around
  // them merges into the single run "ab".
  const std::vector<MarkupRun> runs = parse_markup("a^X1^b^C2", with_shifts(), &problems);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "ab");
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("X1"), std::string::npos);
  EXPECT_NE(problems[1].find("without its end"), std::string::npos);
}

}  // namespace
}  // namespace quorim::kit
