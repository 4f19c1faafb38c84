/*
 * Checks auto_scale, which widens an axis range to rounded ends and a step that fit a largest
 * number of intervals, and decimals_for_step, which gives the decimals a step needs.
 */
#include "kit/plot/axis_scale.h"

#include <gtest/gtest.h>

namespace quorim::kit {
namespace {

TEST(AxisScale, ChoosesNiceEndsFirstLabelAndStep) {
  struct Case {
    double a, b;
    int max_intervals;
    double low, high, step;
  };
  // For example, -0.196 to 9.796 with at most 12 intervals gets a step of 1 and ends -1 and 10,
  // which is 11 intervals. With at most 5 it gets a step of 2.5 and ends -2.5 and 10.
  const Case cases[] = {
      {-0.196, 9.796, 12, -1.0, 10.0, 1.0},  // volumes 0 to 9.6 widened by 2 %
      {-0.196, 9.796, 5, -2.5, 10.0, 2.5},   // fewer intervals: a coarser step
      {-206.0, 290.0, 14, -250.0, 300.0, 50.0},
      {290.0, -206.0, 14, -250.0, 300.0, 50.0},  // either order
      {-0.00245, 0.00245, 4, -0.0025, 0.0025, 0.0025},
      {2.0, 12.0, 10, 2.0, 12.0, 1.0},  // ends on multiples stay
      {0.31, 0.38, 8, 0.31, 0.38, 0.01},
      {0.305, 0.38, 8, 0.3, 0.38, 0.01},
      {1234.5, 98765.0, 6, 0.0, 100000.0, 20000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.max_intervals);
    const AxisScale s = auto_scale(c.a, c.b, c.max_intervals);
    // The tolerances scale with the step, so ranges near 0.0025 and near 100000 are held alike.
    EXPECT_NEAR(s.low, c.low, 1e-9 * std::abs(c.step));
    EXPECT_NEAR(s.high, c.high, 1e-9 * std::abs(c.step));
    EXPECT_DOUBLE_EQ(s.first_label, s.low);
    EXPECT_NEAR(s.step, c.step, 1e-12 * c.step);
    EXPECT_LE((s.high - s.low) / s.step, c.max_intervals + 1e-9);
    EXPECT_FALSE(s.widened);
  }
}

// The fourth argument asks for whole-number labels. For 0.1 to 0.4 the step becomes 1, with ends 0
// and 1, rather than a finer fractional step.
TEST(AxisScale, StepsKeepToTheDecimalsShown) {
  // Whole-number labels: no step of 2.5 or 0.5.
  const AxisScale volumes = auto_scale(-0.196, 9.796, 5, 0);
  EXPECT_DOUBLE_EQ(volumes.step, 5.0);
  EXPECT_DOUBLE_EQ(volumes.low, -5.0);
  const AxisScale narrow = auto_scale(0.1, 0.4, 4, 0);
  EXPECT_DOUBLE_EQ(narrow.step, 1.0);
  EXPECT_DOUBLE_EQ(narrow.low, 0.0);
  EXPECT_DOUBLE_EQ(narrow.high, 1.0);
}

// Equal limits set widened; 7 becomes 6 to 8, and 0 becomes -1 to 1.
TEST(AxisScale, EqualLimitsAreWidenedByOneOnEachSide) {
  const AxisScale s = auto_scale(7.0, 7.0, 10);
  EXPECT_TRUE(s.widened);
  EXPECT_DOUBLE_EQ(s.low, 6.0);
  EXPECT_DOUBLE_EQ(s.high, 8.0);
  EXPECT_LE(s.step, 1.0);
  const AxisScale zero = auto_scale(0.0, 0.0, 4);
  EXPECT_TRUE(zero.widened);
  EXPECT_DOUBLE_EQ(zero.low, -1.0);
  EXPECT_DOUBLE_EQ(zero.high, 1.0);
}

TEST(AxisScale, ValuesThatAreNotFiniteGiveZeroToOne) {
  const AxisScale s = auto_scale(0.0, std::numeric_limits<double>::infinity(), 10);
  EXPECT_DOUBLE_EQ(s.low, 0.0);
  EXPECT_DOUBLE_EQ(s.high, 1.0);
}

// A negative step is judged by its size; 0.0025 needs 4 decimals.
TEST(AxisScale, DecimalsShowTheStep) {
  EXPECT_EQ(decimals_for_step(50.0), 0);
  EXPECT_EQ(decimals_for_step(2.5), 1);
  EXPECT_EQ(decimals_for_step(0.0025), 4);
  EXPECT_EQ(decimals_for_step(-0.2), 1);
}

}  // namespace
}  // namespace quorim::kit
