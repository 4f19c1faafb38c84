#include "textio/free_form_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "textio/fixed_format.h"

namespace quorim::textio {
namespace {

constexpr ReadStatus kOk = ReadStatus::ok;
constexpr ReadStatus kEnd = ReadStatus::end_of_input;
constexpr ReadStatus kBad = ReadStatus::bad_value;

std::string show(const std::string& input) {
  std::string shown;
  for (char c : input)
    shown += c == '\n' ? std::string("\\n") : c == '\r' ? "\\r" : std::string(1, c);
  return shown;
}

// Records of three reals preset to -1, -1, 1 (a data line: volume, value,
// weight), read one after another until the input ends.
struct RealRecord {
  ReadStatus status;
  double a, b, c;
};

struct RealCase {
  std::string input;
  std::vector<RealRecord> records;  // then the next read meets the end
};

TEST(FreeFormReader, ReadsRecordsOfReals) {
  const std::vector<RealCase> cases = {
      // The slash keeps the presets of the values not read.
      {"5.0 /\n", {{kOk, 5, -1, 1}}},
      {"5.0 212.3 0 /\n", {{kOk, 5, 212.3, 0}}},
      {"/\n", {{kOk, -1, -1, 1}}},
      {"/ 1 2 3\n", {{kOk, -1, -1, 1}}},
      {"1 2 / 3\n", {{kOk, 1, 2, 1}}},
      {"1 2 3/ comment\n", {{kOk, 1, 2, 3}}},
      // A record short of values continues on the next line and loses the
      // rest of the line where it is complete.
      {"5.0 212.3\n0.5 7 8\n9 9 9\n", {{kOk, 5, 212.3, 0.5}, {kOk, 9, 9, 9}}},
      {"1 2 3 4 5\n6 7 8\n", {{kOk, 1, 2, 3}, {kOk, 6, 7, 8}}},
      {"1\n2\n3\n", {{kOk, 1, 2, 3}}},
      // The end of the input inside a record keeps what was read.
      {"5.0 212.3\n", {{kEnd, 5, 212.3, 1}}},
      {"5.0 212.3 /\n", {{kOk, 5, 212.3, 1}}},
      {"1 2 3", {{kOk, 1, 2, 3}}},
      // Blank and empty lines are passed over.
      {"\n\n  \n1 2 3\n\n4 5 6\n", {{kOk, 1, 2, 3}, {kOk, 4, 5, 6}}},
      {"1\n\n\n2 3\n", {{kOk, 1, 2, 3}}},
      // Repeat counts and null values.
      {"3*1.0\n", {{kOk, 1, 1, 1}}},
      {"4*2 9\n", {{kOk, 2, 2, 2}}},
      {"2*5 7\n", {{kOk, 5, 5, 7}}},
      {"2* 7\n", {{kOk, -1, -1, 7}}},
      {"2*,7\n", {{kOk, -1, -1, 7}}},
      {"2*/\n", {{kOk, -1, -1, 1}}},
      {"1,,3\n", {{kOk, 1, -1, 3}}},
      {"1 , , 3\n", {{kOk, 1, -1, 3}}},
      {",2,3\n", {{kOk, -1, 2, 3}}},
      {",,\n", {{kEnd, -1, -1, 1}}},
      {"1,2,,3\n", {{kOk, 1, 2, 1}}},
      {"1,2,\n3\n", {{kOk, 1, 2, 3}}},
      {"1 ,2\t,3\n", {{kOk, 1, 2, 3}}},
      // A line end counts as a blank: a comma before or after it is the
      // same separator; a comma on both sides of it encloses a null value.
      {"1,\n2 3\n", {{kOk, 1, 2, 3}}},
      {"1\n,2 3\n", {{kOk, 1, 2, 3}}},
      {"1,\n,3 4\n", {{kOk, 1, -1, 3}}},
      // Fortran forms of reals.
      {"12 -1. .5\n", {{kOk, 12, -1, 0.5}}},
      {"+.5 1.5e-3 1.5E+04\n", {{kOk, 0.5, 1.5e-3, 1.5e4}}},
      {"1.5d3 1.5D-3 -2.5q2\n", {{kOk, 1.5e3, 1.5e-3, -250}}},
      {"1.5+3 1.5-3 7e0\n", {{kOk, 1.5e3, 1.5e-3, 7}}},
      {"0.1 -0 1e-310\n", {{kOk, 0.1, 0, 1e-310}}},
      {"1e-400 -1e-400 1\n", {{kOk, 0, 0, 1}}},
      // A CR before the LF is not part of the line.
      {"1 2 3\r\n4 5 6\r\n", {{kOk, 1, 2, 3}, {kOk, 4, 5, 6}}},
      {"5.0 /\r\n\r\n1 2\r\n3\r\n", {{kOk, 5, -1, 1}, {kOk, 1, 2, 3}}},
      {"1\r\n2\r\n", {{kEnd, 1, 2, 1}}},
      // Values that are not reals; the values before them stay read.
      {"abc 2 3\n", {{kBad, -1, -1, 1}}},
      {"1 2 x\n", {{kBad, 1, 2, 1}}},
      {"1 T 3\n", {{kBad, 1, -1, 1}}},
      {"1 '2' 3\n", {{kBad, 1, -1, 1}}},
      {". 2 3\n", {{kBad, -1, -1, 1}}},
      {"- 2 3\n", {{kBad, -1, -1, 1}}},
      {"1.2.3\n", {{kBad, -1, -1, 1}}},
      {"1e5e3\n", {{kBad, -1, -1, 1}}},
      {"1.5e 2\n", {{kBad, -1, -1, 1}}},
      {"1.5e+ 2\n", {{kBad, -1, -1, 1}}},
      {"1.5* 2\n", {{kBad, -1, -1, 1}}},
      {"0*5\n", {{kBad, -1, -1, 1}}},
      {"--1\n", {{kBad, -1, -1, 1}}},
      {"1;2;3\n", {{kBad, -1, -1, 1}}},
      {"1.5x\n", {{kBad, -1, -1, 1}}},
      {"0x10\n", {{kBad, -1, -1, 1}}},
      // Numbers that are not finite cannot be read.
      {"1e400 2 3\n", {{kBad, -1, -1, 1}}},
      {"1 -1e400 3\n", {{kBad, 1, -1, 1}}},
      {"Inf 2 3\n", {{kBad, -1, -1, 1}}},
      {"1 2 -infinity\n", {{kBad, 1, 2, 1}}},
      {"NaN\n", {{kBad, -1, -1, 1}}},
      {"3*nan\n", {{kBad, -1, -1, 1}}},
      {"nan(0x) 1 1\n", {{kBad, -1, -1, 1}}},
      // A bad value ends the read; the next read starts on the next line.
      {"1 x 3\n4 5 6\n", {{kBad, 1, -1, 1}, {kOk, 4, 5, 6}}},
      // So does a line longer than 1 MiB, of which nothing is read; a line
      // of 1 MiB (before its CR LF) is read.
      {"1 " + std::string(kMaxLineLength, ' ') + "2 3\n4 5 6\n",
       {{kBad, -1, -1, 1}, {kOk, 4, 5, 6}}},
      {"1\n" + std::string(kMaxLineLength + 1, ' ') + "\n4 5 6\n",
       {{kBad, 1, -1, 1}, {kOk, 4, 5, 6}}},
      {"1 2 3" + std::string(kMaxLineLength - 5, ' ') + "\r\n", {{kOk, 1, 2, 3}}},
  };
  for (const RealCase& test : cases) {
    SCOPED_TRACE(show(test.input));
    std::istringstream input(test.input);
    FreeFormReader reader(input);
    for (const RealRecord& want : test.records) {
      double a = -1, b = -1, c = 1;
      EXPECT_EQ(reader.read({&a, &b, &c}), want.status);
      EXPECT_EQ(a, want.a);
      EXPECT_EQ(b, want.b);
      EXPECT_EQ(c, want.c);
    }
    double a = -1;
    EXPECT_EQ(reader.read({&a}), kEnd);
  }
}

// A parameter record: a real value and an integer fit flag, preset 0, 0.
TEST(FreeFormReader, ReadsIntegersAndRefusesOtherNumbers) {
  struct Case {
    const char* input;
    ReadStatus status;
    double value;
    std::int32_t flag;
  };
  const Case cases[] = {
      {"14.0 1\n", kOk, 14, 1},
      {"14 /\n", kOk, 14, 0},
      {"-1.5e2,+7\n", kOk, -150, 7},
      {"1 -0\n", kOk, 1, 0},
      {"1 2147483647\n", kOk, 1, 2147483647},
      {"1 -2147483648\n", kOk, 1, -2147483647 - 1},
      {"1 2147483648\n", kBad, 1, 0},
      {"1 1.5\n", kBad, 1, 0},
      {"1 1e3\n", kBad, 1, 0},
      {"1 1.\n", kBad, 1, 0},
      {"1 +\n", kBad, 1, 0},
      {"1 T\n", kBad, 1, 0},
      {"1 2x\n", kBad, 1, 0},
      {"1 ,\n", kEnd, 1, 0},
      {"1 ,,\n", kOk, 1, 0},
      {"1\n\n2\n", kOk, 1, 2},
      {"1\n", kEnd, 1, 0},
      // A repeated value serves items of its own type only.
      {"2*0\n", kBad, 0, 0},
      {"2*\n", kOk, 0, 0},
      {"1 2*3\n", kOk, 1, 3},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(show(test.input));
    std::istringstream input(test.input);
    FreeFormReader reader(input);
    double value = 0;
    std::int32_t flag = 0;
    EXPECT_EQ(reader.read({&value, &flag}), test.status);
    EXPECT_EQ(value, test.value);
    EXPECT_EQ(flag, test.flag);
  }
}

TEST(FreeFormReader, ReadsLogicals) {
  struct Case {
    const char* input;
    ReadStatus status;
    bool first, second;  // presets: false, true
  };
  const Case cases[] = {
      {"T F\n", kOk, true, false},        {"t,f\n", kOk, true, false},
      {".T. .F.\n", kOk, true, false},    {".TRUE. .false.\n", kOk, true, false},
      {"true FALSE\n", kOk, true, false}, {"Tx Fy\n", kOk, true, false},
      {"T/F\n", kOk, true, true},         {"2*F\n", kOk, false, false},
      {"2*T\n", kOk, true, true},         {",F\n", kOk, false, false},
      {"T\nF\n", kOk, true, false},       {"/\n", kOk, false, true},
      {"1 F\n", kBad, false, true},       {". F\n", kBad, false, true},
      {".x F\n", kBad, false, true},      {"x F\n", kBad, false, true},
      {"'T' F\n", kBad, false, true},     {"T\n", kEnd, true, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(show(test.input));
    std::istringstream input(test.input);
    bool first = false, second = true;
    EXPECT_EQ(FreeFormReader(input).read({&first, &second}), test.status);
    EXPECT_EQ(first, test.first);
    EXPECT_EQ(second, test.second);
  }
}

TEST(FreeFormReader, ReadsTexts) {
  struct Case {
    const char* input;
    ReadStatus status;
    std::string first, second;  // presets: "notepad.exe", "-"
  };
  const Case cases[] = {
      {"editor.exe\n", kEnd, "editor.exe", "-"},
      {"editor.exe /\n", kOk, "editor.exe", "-"},
      {"/ editor\n", kOk, "notepad.exe", "-"},
      {"my editor\n", kOk, "my", "editor"},
      {"a,b/c\n", kOk, "a", "b"},
      {"'my editor.exe' x\n", kOk, "my editor.exe", "x"},
      {"\"a, b/c\" 'd'\n", kOk, "a, b/c", "d"},
      {"'it''s' \"say \"\"hi\"\"\"\n", kOk, "it's", "say \"hi\""},
      {"'a\"b' \"c'd\"\n", kOk, "a\"b", "c'd"},
      {"a'b c\"d\n", kOk, "a'b", "c\"d"},
      {"'' x\n", kOk, "", "x"},
      {"12 3*\n", kOk, "12", "-"},
      {"2*ab\n", kOk, "ab", "ab"},
      {"2*'a b'\n", kOk, "a b", "a b"},
      {"12x 2\n", kOk, "12x", "2"},
      {"'line\none' z\n", kOk, "lineone", "z"},
      {"'abc'x y\n", kBad, "notepad.exe", "-"},
      {"'never closed\n", kEnd, "notepad.exe", "-"},
      {"T 1.5\n", kOk, "T", "1.5"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(show(test.input));
    std::istringstream input(test.input);
    std::string first = "notepad.exe", second = "-";
    EXPECT_EQ(FreeFormReader(input).read({&first, &second}), test.status);
    EXPECT_EQ(first, test.first);
    EXPECT_EQ(second, test.second);
  }
}

// Settings lines: records counted by reads, lines counted by the reader.
TEST(FreeFormReader, CountsLinesAsRecordsContinueAndEmptyLinesPass) {
  // A colour line holding only "8" takes the first three values of the next
  // line, whose last value is lost; the empty line is passed over.
  std::istringstream input("8\n-1 0 128 255\n\n-1 /\n\n/\nskipped line\n\nlast\n");
  FreeFormReader reader(input);
  std::int32_t colour[4] = {0, -1, -1, -1};
  ASSERT_EQ(reader.read({&colour[0], &colour[1], &colour[2], &colour[3]}), kOk);
  EXPECT_EQ(colour[0], 8);
  EXPECT_EQ(colour[1], -1);
  EXPECT_EQ(colour[2], 0);
  EXPECT_EQ(colour[3], 128);
  EXPECT_EQ(reader.lines_taken(), 2);

  ASSERT_EQ(reader.read({&colour[0], &colour[1], &colour[2], &colour[3]}), kOk);
  EXPECT_EQ(colour[0], -1);
  EXPECT_EQ(colour[3], 128);
  EXPECT_EQ(reader.lines_taken(), 4);

  ASSERT_EQ(reader.read({&colour[0]}), kOk);  // "/" alone: the preset stays
  EXPECT_EQ(colour[0], -1);
  EXPECT_EQ(reader.lines_taken(), 6);

  // skip_line passes over exactly one line, whatever it holds.
  EXPECT_EQ(reader.skip_line(), kOk);
  EXPECT_EQ(reader.skip_line(), kOk);
  EXPECT_EQ(reader.lines_taken(), 8);
  std::string text;
  EXPECT_EQ(reader.read({&text}), kOk);
  EXPECT_EQ(text, "last");
  EXPECT_EQ(reader.skip_line(), kEnd);
  EXPECT_EQ(reader.read({}), kEnd);
  EXPECT_EQ(reader.lines_taken(), 9);
}

TEST(FreeFormReader, ReadWithoutItemsPassesOverOneLine) {
  // Passed over, a line of any length is no fault.
  std::istringstream input("1 2 3\n" + std::string(3 * kMaxLineLength, 'x') + "\n7\n");
  FreeFormReader reader(input);
  EXPECT_EQ(reader.read({}), kOk);
  EXPECT_EQ(reader.read({}), kOk);
  double value = 0;
  EXPECT_EQ(reader.read({&value}), kOk);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(reader.lines_taken(), 3);
}

// Sample readings: volume and value preset to 0 before every read.
TEST(FreeFormReader, ReadsSampleReadingsAfterTheCurves) {
  std::istringstream input("-1000.0 /\n5.0 /\n/\n1 2 3\n4\n-250\n6 x\n7 8\n");
  FreeFormReader reader(input);
  double terminator = 0;
  ASSERT_EQ(reader.read({&terminator}), kOk);
  struct Reading {
    ReadStatus status;
    double v, e;
  };
  const Reading readings[] = {{kOk, 5, 0},  {kOk, 0, 0}, {kOk, 1, 2}, {kOk, 4, -250},
                              {kBad, 6, 0}, {kOk, 7, 8}, {kEnd, 0, 0}};
  for (const Reading& want : readings) {
    double v = 0, e = 0;
    EXPECT_EQ(reader.read({&v, &e}), want.status);
    EXPECT_EQ(v, want.v);
    EXPECT_EQ(e, want.e);
  }
}

TEST(FreeFormReader, ReadsOneNumberFromAText) {
  struct Case {
    const char* text;
    bool read;
    double value;  // preset 99
  };
  const Case cases[] = {
      {"1.5e-3", true, 1.5e-3}, {" -2.5E+04 ", true, -2.5e4},
      {"+.5", true, 0.5},       {"12", true, 12},
      {"1d5", true, 1e5},       {"1,5", true, 1},
      {"1 5", true, 1},         {"2*3", true, 3},
      {"abc", false, 99},       {"", false, 99},
      {"     ", false, 99},     {"/", false, 99},
      {",", false, 99},         {"1.2.3", false, 99},
      {"--1", false, 99},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.text);
    double value = 99;
    EXPECT_EQ(read_double_from_text(test.text, value), test.read);
    EXPECT_EQ(value, test.value);
  }
  // A skip count after a command: unreadable counts leave the preset.
  std::int32_t count = -5;
  EXPECT_TRUE(read_integer_from_text("3", count));
  EXPECT_EQ(count, 3);
  for (const char* text : {"", "x", "1.5", "/"}) {
    SCOPED_TRACE(text);
    count = -5;
    EXPECT_FALSE(read_integer_from_text(text, count));
    EXPECT_EQ(count, -5);
  }
}

// Seventeen significant digits identify a double: what the writer puts in an
// E24.16 field the reader must give back bit for bit.
TEST(FreeFormReader, ReadsBackEveryDoubleTheWriterWrites) {
  std::mt19937_64 random(1032007);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    const std::string field = format_exponent(value, 24, 16);
    double back = 0;
    ASSERT_TRUE(read_double_from_text(field, back)) << field;
    ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << field;
  }
}

}  // namespace
}  // namespace quorim::textio
