/*
 * Checks dash_pieces, which cuts a polyline into its drawn pieces. The pattern runs on across
 * corners, repeats its lengths with on and off swapped when their count is odd, treats a pattern
 * with no positive length or with any negative length as solid, and keeps zero-length dots and
 * single points as pieces of two equal points.
 */
#include <gtest/gtest.h>

#include "kit/page/dashes.h"

namespace quorim::kit {
namespace {

using Pieces = std::vector<std::vector<Point>>;

// Spells out the pieces for failure messages.
std::string describe(const Pieces& pieces) {
  std::string s;
  for (const auto& piece : pieces) {
    s += "[";
    for (const Point& p : piece)
      s.append("(").append(std::to_string(p.x)).append(",").append(std::to_string(p.y)).append(")");
    s += "]";
  }
  return s;
}

struct DashCase {
  const char* name;
  std::vector<Point> points;
  std::vector<double> dash;
  Pieces expected;
};

TEST(DevicesDashes, SplitsPolylinesIntoTheirDashes) {
  // For the corner case with pattern {3, 1}: 2 units along x, 1 more up to (2,1), 1 off up to
  // (2,2), then on to the end. For {1, 1, 2} the second round runs off 1, on 1, off 2.
  const std::vector<DashCase> cases = {
      {"solid", {{0, 0}, {5, 5}, {9, 0}}, {}, {{{0, 0}, {5, 5}, {9, 0}}}},
      {"even pattern", {{0, 0}, {10, 0}}, {3, 2}, {{{0, 0}, {3, 0}}, {{5, 0}, {8, 0}}}},
      {"pattern runs on over a corner",
       {{0, 0}, {2, 0}, {2, 4}},
       {3, 1},
       {{{0, 0}, {2, 0}, {2, 1}}, {{2, 2}, {2, 4}}}},
      {"one length is on and off alike",
       {{0, 0}, {7, 0}},
       {2},
       {{{0, 0}, {2, 0}}, {{4, 0}, {6, 0}}}},
      {"odd count swaps on and off in the second round",
       {{0, 0}, {0, 8}},
       {1, 1, 2},
       {{{0, 0}, {0, 1}}, {{0, 2}, {0, 4}}, {{0, 5}, {0, 6}}}},
      {"dots of zero length", {{0, 0}, {3, 0}}, {0, 2}, {{{0, 0}, {0, 0}}, {{2, 0}, {2, 0}}}},
      {"pattern without length is solid", {{0, 0}, {4, 0}}, {0, 0}, {{{0, 0}, {4, 0}}}},
      {"negative length is solid", {{0, 0}, {4, 0}}, {-1, 2}, {{{0, 0}, {4, 0}}}},
      {"single point stays a dot", {{3, 3}}, {2, 1}, {{{3, 3}, {3, 3}}}},
  };
  for (const auto& c : cases) {
    const Pieces got = dash_pieces(c.points, c.dash);
    // ASSERT ends the test on a count mismatch, so indexing expected below stays in range.
    ASSERT_EQ(got.size(), c.expected.size()) << c.name << ": " << describe(got);
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].size(), c.expected[i].size()) << c.name << ": " << describe(got);
      for (std::size_t k = 0; k < got[i].size(); ++k) {
        EXPECT_NEAR(got[i][k].x, c.expected[i][k].x, 1e-9) << c.name << ": " << describe(got);
        EXPECT_NEAR(got[i][k].y, c.expected[i][k].y, 1e-9) << c.name << ": " << describe(got);
      }
    }
  }
}

}  // namespace
}  // namespace quorim::kit
