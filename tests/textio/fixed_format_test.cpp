/*
 * Tests the fixed-width field writers: format_fixed for Fw.d, format_exponent for Ew.d,
 * format_integer, format_text and blanks. Numbers are right-aligned in exactly w characters and
 * become w asterisks when they do not fit. The digits come from correct rounding of the exact
 * binary value, which a randomized test checks against snprintf.
 */
#include "textio/fixed_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace quorim::textio {
namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One expected field: the value, the width w, the decimals d and the exact text.
struct RealCase {
  double value;
  int w, d;
  const char* field;
};

// When the field is one column short, the leading zero is dropped before the field turns to
// asterisks; the minus sign is never dropped. With d = 0 the point is still written, so F1.0 has
// no room for 0.4. 0.99996 in F6.4 carries into 1.0000, while 9.99996 would need the seven columns
// of 10.0000. NaN and Inf need three or four columns.
TEST(FixedFormat, FixedPoint) {
  const RealCase cases[] = {
      {3.14159, 10, 4, "    3.1416"},
      {-3.14159, 10, 4, "   -3.1416"},
      {12345.678, 8, 2, "12345.68"},
      {12345.678, 7, 2, "*******"},
      {1e20, 10, 4, "**********"},
      // The zero before the point goes first when the field is short.
      {0.5, 10, 4, "    0.5000"},
      {0.5, 5, 3, "0.500"},
      {0.5, 4, 3, ".500"},
      {0.5, 3, 3, "***"},
      {-0.5, 6, 3, "-0.500"},
      {-0.5, 5, 3, "-.500"},
      {-0.5, 4, 3, "****"},
      {0.0, 6, 2, "  0.00"},
      // Negative values that round to zero keep their sign.
      {-0.001, 5, 2, "-0.00"},
      {-0.001, 4, 2, "-.00"},
      {-0.0, 5, 2, "-0.00"},
      // No decimals: the point stays.
      {3.0, 5, 0, "   3."},
      {0.4, 2, 0, "0."},
      {0.4, 1, 0, "*"},
      {-0.4, 3, 0, "-0."},
      {-0.4, 2, 0, "**"},
      {2.5, 3, 0, " 2."},
      // Rounding of the exact binary value: ties to even only when exact.
      {0.125, 5, 2, " 0.12"},
      {0.375, 5, 2, " 0.38"},
      {2.675, 5, 2, " 2.67"},
      {1.005, 5, 2, " 1.00"},
      {0.99996, 6, 4, "1.0000"},
      {9.99996, 6, 4, "******"},
      // Non-finite values.
      {kNaN, 10, 4, "       NaN"},
      {kNaN, 4, 1, " NaN"},
      {kNaN, 3, 1, "***"},
      {kInf, 10, 4, "       Inf"},
      {kInf, 8, 4, "     Inf"},
      {kInf, 4, 1, " Inf"},
      {kInf, 3, 1, "***"},
      {-kInf, 10, 4, "      -Inf"},
      {-kInf, 5, 1, " -Inf"},
      {-kInf, 4, 1, "****"},
  };
  for (const RealCase& test : cases) {
    SCOPED_TRACE(testing::Message() << test.value << " F" << test.w << "." << test.d);
    EXPECT_EQ(format_fixed(test.value, test.w, test.d), test.field);
  }
}

TEST(FixedFormat, Exponent) {
  const RealCase cases[] = {
      {14.0, 14, 6, "  1.400000E+01"},
      {-14.0, 14, 6, " -1.400000E+01"},
      {0.0, 12, 6, "0.000000E+00"},
      {-0.0, 13, 6, "-0.000000E+00"},
      {1.5e-3, 14, 6, "  1.500000E-03"},
      {6.02214076e23, 13, 5, "  6.02214E+23"},
      {9.9999999, 14, 6, "  1.000000E+01"},
      {9.99999949, 14, 6, "  9.999999E+00"},
      {1e-100, 12, 6, "1.000000-100"},
      {1e100, 14, 6, "  1.000000+100"},
      {-2.5e-300, 13, 6, "-2.500000-300"},
      {1.7976931348623157e308, 13, 5, "  1.79769+308"},
      {4.9e-324, 13, 5, "  4.94066-324"},
      {5.0, 10, 4, "5.0000E+00"},
      // No room for a sign: a negative volume in E10.4 is asterisks.
      {-5.0, 10, 4, "**********"},
      {-5.0, 11, 5, "***********"},
      {123.456, 9, 0, "   1.E+02"},
      {kNaN, 13, 5, "          NaN"},
      {kInf, 13, 5, "          Inf"},
      {-kInf, 13, 5, "         -Inf"},
  };
  for (const RealCase& test : cases) {
    SCOPED_TRACE(testing::Message() << test.value << " E" << test.w << "." << test.d);
    EXPECT_EQ(format_exponent(test.value, test.w, test.d), test.field);
  }
}

// The digits must be those of C's correctly rounded conversions; checked
// against snprintf over values of every size and sign.
TEST(FixedFormat, DigitsAgreeWithCorrectlyRoundedConversion) {
  // The fixed seed repeats the same 20000 cases on every run. Magnitudes range up to about 10^31
  // with 0 to 12 decimals.
  std::mt19937_64 random(20070323);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::uniform_int_distribution<int> decimals(0, 12);
  for (int i = 0; i < 20000; ++i) {
    const double value = mantissa(random) * std::pow(10.0, exponent(random));
    const int d = decimals(random);
    char expected[512];
    std::snprintf(expected, sizeof expected, "%.*f", d, value);
    std::string want = expected;
    // snprintf writes no point when d is 0, but format_fixed keeps it.
    if (d == 0) want += '.';
    const std::string fixed = format_fixed(value, 80, d);
    // Leading blanks are cut so that only the digits are compared. Widths 80 and 40 leave room for
    // every value drawn here.
    ASSERT_EQ(fixed.substr(fixed.find_first_not_of(' ')), want) << value << " F80." << d;

    // The # flag keeps the point when d is 0. The exponent is then rebuilt with an upper-case E
    // and two digits, which suits the values here, all below 10^100.
    std::snprintf(expected, sizeof expected, "%#.*e", d, value);
    std::string e = expected;
    const std::size_t at = e.find('e');
    const int power = std::atoi(e.c_str() + at + 1);
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%02d", power < 0 ? '-' : '+', std::abs(power));
    want = e.substr(0, at) + tail;
    const std::string exp = format_exponent(value, 40, d);
    ASSERT_EQ(exp.substr(exp.find_first_not_of(' ')), want) << value << " E40." << d;
  }
}

// An integer that needs more than w columns, sign included, becomes asterisks, yet the least
// 64-bit integer fits in 20. A longer text keeps its first w characters, and a shorter one is
// padded on the left.
TEST(FixedFormat, IntegersTextsAndBlanks) {
  EXPECT_EQ(format_integer(5, 3), "  5");
  EXPECT_EQ(format_integer(-12, 3), "-12");
  EXPECT_EQ(format_integer(-123, 3), "***");
  EXPECT_EQ(format_integer(1234, 3), "***");
  EXPECT_EQ(format_integer(0, 1), "0");
  EXPECT_EQ(format_integer(9999, 4), "9999");
  EXPECT_EQ(format_integer(std::numeric_limits<std::int64_t>::min(), 20), "-9223372036854775808");

  EXPECT_EQ(format_text("p[H]", 16), "            p[H]");
  EXPECT_EQ(format_text("Outside of calibrated range.", 30), "  Outside of calibrated range.");
  EXPECT_EQ(format_text("abcdef", 3), "abc");
  EXPECT_EQ(format_text("abc", 3), "abc");
  EXPECT_EQ(format_text("", 2), "  ");

  EXPECT_EQ(blanks(3), "   ");
  EXPECT_EQ(blanks(0), "");
}

}  // namespace
}  // namespace quorim::textio
