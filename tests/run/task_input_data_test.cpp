// Data lines: weights, dropped lines, terminators, sorting, omitted counts,
// ranges, the blank curve and the capacity; the sample readings after them.
#include <string>
#include <utility>
#include <vector>

#include "task_input_fixture.h"

namespace quorim::run::task_input_test {
namespace {

// Doubles are compared to within a few units in the last place; the integer fields and the flag
// must match exactly.
void expect_datum(const Datum& actual, const Datum& expected) {
  EXPECT_DOUBLE_EQ(actual.vm, expected.vm);
  EXPECT_DOUBLE_EQ(actual.em, expected.em);
  EXPECT_DOUBLE_EQ(actual.we, expected.we);
  EXPECT_DOUBLE_EQ(actual.wd, expected.wd);
  EXPECT_EQ(actual.ifixx, expected.ifixx);
  EXPECT_EQ(actual.flag, expected.flag);
  EXPECT_EQ(actual.input_position, expected.input_position);
  EXPECT_EQ(actual.curve, expected.curve);
}

struct DataCase {
  const char* what;
  std::vector<std::string> lines;  // of curve 1, the only curve
  double terminator;
  std::vector<Datum> data;
};

// s_e 0.1, s_v 0.001 absolute and relative: WE = 100 w, WD = w / max(0.001, 0.001 Vm)^2.
const std::vector<DataCase>& data_cases() {
  // Worked from the formula above: Vm 5 gives max(0.001, 0.005)^2 = 25e-6, so WD = 4e4 for weight
  // 1, and Vm 6 gives 36e-6. Weight 1e-6 gives WE 1e-4, WD 0.04 and flag '0', while 1e-5 is still
  // fitted. A volume-only line stores Em -1. Input positions count only kept lines. A line lacking
  // both weight and slash takes 2.0 from the next line as its weight (WE 200, WD 8e4), and the
  // rest of that next line is lost.
  static const std::vector<DataCase> cases = {
      {"volume only", {"5.0 /", "-0.5 /"}, -0.5, {{5, -1, 100, 4e4, 1, '1', 1, 1}}},
      {"weight 0 drops the line",
       {"5.0 212.3 0 /", "6.0 215.0 /", "-0.5 /"},
       -0.5,
       {{6, 215, 100, 1 / 36e-6, 1, '1', 1, 1}}},
      {"negative weight drops the line",
       {"1 -1 /", "5.0 212.3 -2 /", "6.0 215.0 /", "-0.5 /"},
       -0.5,
       {{1, -1, 100, 1e6, 1, '1', 1, 1}, {6, 215, 100, 1 / 36e-6, 1, '1', 2, 1}}},
      {"weight 1e-6 is omitted",
       {"5.0 212.3 1e-6 /", "-0.5 /"},
       -0.5,
       {{5, 212.3, 1e-4, 0.04, 1, '0', 1, 1}}},
      {"weight 1e-5 is fitted",
       {"5.0 212.3 1e-5 /", "-0.5 /"},
       -0.5,
       {{5, 212.3, 1e-3, 0.4, 1, '1', 1, 1}}},
      {"volume -1e-11 is a datum of weight 1",
       {"1 -100 /", "-1e-11 -50 0.5 /", "-0.5 /"},
       -0.5,
       {{-1e-11, -50, 100, 1e6, 1, '1', 2, 1}, {1, -100, 100, 1e6, 1, '1', 1, 1}}},
      {"no weight and no slash takes the next line's first value",
       {"5.0 212.3", "2.0 7 8 /", "6.0 215.0 /", "-0.5 /"},
       -0.5,
       {{5, 212.3, 200, 8e4, 1, '1', 1, 1}, {6, 215, 100, 1 / 36e-6, 1, '1', 2, 1}}},
      {"slash keeps weight 1",
       {"5.0 212.3 /", "6.0 215.0 /", "-0.5 /"},
       -0.5,
       {{5, 212.3, 100, 4e4, 1, '1', 1, 1}, {6, 215, 100, 1 / 36e-6, 1, '1', 2, 1}}},
      {"no weight on the last line discards it",
       {"1 -100 /", "5.0 212.3"},
       -10,
       {{1, -100, 100, 1e6, 1, '1', 1, 1}}},
      {"slash on the last line keeps it",
       {"1 -100 /", "5.0 212.3 /"},
       -10,
       {{1, -100, 100, 1e6, 1, '1', 1, 1}, {5, 212.3, 100, 4e4, 1, '1', 2, 1}}},
      {"terminator with weight 0 still ends the curve",
       {"1 -100 /", "-0.5 3 0 /", "2 -110 /"},
       -0.5,
       {{1, -100, 100, 1e6, 1, '1', 1, 1}}},
  };
  return cases;
}

TEST_F(TaskInputTest, DataLinesGiveTheirData) {
  for (const DataCase& c : data_cases()) {
    SCOPED_TRACE(c.what);
    Task t;
    t.curve();
    t.body.insert(t.body.end(), c.lines.begin(), c.lines.end());
    ASSERT_TRUE(read(t));
    EXPECT_TRUE(messages().empty());
    // Inputs that end without a terminator, as in the last-line cases, leave terminator_value at
    // -10.
    EXPECT_EQ(data().terminator_value, c.terminator);
    ASSERT_EQ(data().n_data, static_cast<int>(c.data.size()));
    EXPECT_EQ(curves().curve_last[0], data().n_data);
    for (std::size_t k = 0; k < c.data.size(); ++k) expect_datum(datum(k + 1), c.data[k]);
  }
}

TEST_F(TaskInputTest, OnlyRelativeVolumeUncertaintyMakesVolumeZeroExact) {
  Task t;
  t.head[Task::kSv] = "0 0.01 /";
  t.curve().lines({"0 -100 /", "2 -120 /", "-0.5 /"});
  ASSERT_TRUE(read(t));
  // With s_v_abs 0 and s_v_rel 0.01, volume 0 has no volume uncertainty, so WD is 0 and the
  // integer mark is 0. Volume 2 gives (0.01 * 2)^2 = 4e-4, so WD is 2500.
  expect_datum(datum(1), {0, -100, 100, 0, 0, '1', 1, 1});
  expect_datum(datum(2), {2, -120, 100, 2500, 1, '1', 2, 1});
}

struct TerminatorCase {
  const char* line;
  bool next_curve;
};

TEST_F(TaskInputTest, TerminatorDecidesWhatFollows) {
  // Terminators strictly between -9.9 and -0.99 open the next curve. The values -9.9 and -0.99,
  // and any value outside that span, end the data and are kept as terminator_value. The next
  // curve's H:A value 0.25 shows which way the reader went.
  const std::vector<TerminatorCase> cases = {
      {"-1.0 /", true},   {"-5 /", true},     {"-1.0 300 0 /", true}, {"-9.89 /", true},
      {"-0.991 /", true}, {"-0.99 /", false}, {"-0.5 /", false},      {"-1e-10 /", false},
      {"-9.9 /", false},  {"-10 /", false},   {"-999 /", false},      {"-1000.0 /", false},
  };
  for (const TerminatorCase& c : cases) {
    SCOPED_TRACE(c.line);
    Task t;
    t.curve().lines({"1.0 -100 /", c.line}).curve("0", "0 0 /", "0.25 /").line("3.0 -150 /");
    ASSERT_TRUE(read(t));
    if (c.next_curve) {
      EXPECT_EQ(curves().n_curves, 2);
      EXPECT_EQ(data().n_data, 2);
      EXPECT_EQ(run().model.nh[1], 0.25);
      // Curve 2 then ends on a datum line without a terminator, which gives -10.
      EXPECT_EQ(data().terminator_value, -10.0);
    } else {
      EXPECT_EQ(curves().n_curves, 1);
      EXPECT_EQ(data().n_data, 1);
      double terminator = 0.0;
      ASSERT_TRUE(textio::read_double_from_text(c.line, terminator));
      EXPECT_EQ(data().terminator_value, terminator);
      // The reader stands on the line after the terminator.
      EXPECT_EQ(next_two_values().first, 0.25);
    }
    EXPECT_EQ(data().em_max, -100.0);  // the terminator's Em is no measured value
  }
}

TEST_F(TaskInputTest, SortsEachCurveStablyByVolume) {
  Task t;
  t.curve()
      .lines({"2 -110 1e-6 /", "1 -101 /", "1 -102 /", "3 -130 /", "-1.0 /"})
      .curve()
      .lines({"0.5 -90 /", "0.2 -80 /"});
  ASSERT_TRUE(read(t));
  ASSERT_EQ(data().n_data, 6);
  // The two volume-1 data keep their input order, 2 then 3. Volume 2 with weight 1e-6 gives WE
  // 1e-4, WD 1e-6 / 4e-6 = 0.25 and flag '0'.
  expect_datum(datum(1), {1, -101, 100, 1e6, 1, '1', 2, 1});
  expect_datum(datum(2), {1, -102, 100, 1e6, 1, '1', 3, 1});
  expect_datum(datum(3), {2, -110, 1e-4, 0.25, 1, '0', 1, 1});
  expect_datum(datum(4), {3, -130, 100, 1 / 9e-6, 1, '1', 4, 1});
  // Curve 2 is sorted on its own, after curve 1's data. Input positions run on across the curves
  // (5, 6) without counting the terminator.
  expect_datum(datum(5), {0.2, -80, 100, 1e6, 1, '1', 6, 2});
  expect_datum(datum(6), {0.5, -90, 100, 1e6, 1, '1', 5, 2});
}

struct SkipCase {
  std::vector<const char*> weights;  // in ascending volume
  int skip_start, skip_end;
};

TEST_F(TaskInputTest, CountsOmittedDataAtBothEnds) {
  // skip_start and skip_end count the omitted data that run in from each end. With all five
  // omitted, each end counts five; an empty curve counts none.
  const std::vector<SkipCase> cases = {
      {{"1e-6", "1e-6", "1", "1e-6", "1e-6"}, 2, 2},
      {{"1e-6", "1e-6", "1e-6", "1e-6", "1e-6"}, 5, 5},
      {{"1", "1e-6", "1"}, 0, 0},
      {{"1e-6", "1", "1"}, 1, 0},
      {{}, 0, 0},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.weights));
    // The curve under test is the second; the first has one omitted datum at each end.
    Task t;
    t.curve().lines({"1 -90 1e-6 /", "2 -95 /", "3 -99 1e-6 /", "-1.0 /"}).curve();
    // Entered in descending volume, so the counts are made after sorting.
    for (std::size_t k = c.weights.size(); k > 0; --k) {
      t.line(std::to_string(k) + " -100 " + c.weights[k - 1] + " /");
    }
    ASSERT_TRUE(read(t.line("-0.5 /")));
    EXPECT_EQ(curves().skip_start[0], 1);
    EXPECT_EQ(curves().skip_end[0], 1);
    EXPECT_EQ(curves().skip_start[1], c.skip_start);
    EXPECT_EQ(curves().skip_end[1], c.skip_end);
  }
}

TEST_F(TaskInputTest, TerminatorsStayOutOfTheRangesOnceSet) {
  Task t;
  t.curve()
      .lines({"0.5 -20 /", "1.0 -100 /", "-1.0 /"})
      .curve()
      .lines({"0.2 -150 /", "-1e-11 -400 /", "2.0 -320 /", "-1.0 /"})
      .curve()
      .lines({"1.5 -200 /", "-0.5 /"});
  ASSERT_TRUE(read(t));
  // Neither the -1.0 terminators nor the line at volume -1e-11 widen the ranges: the minima are
  // 0.2 and -320, not -1 or -400.
  EXPECT_EQ(data().em_max, -20.0);
  EXPECT_EQ(data().em_min, -320.0);
  EXPECT_EQ(data().vm_min, 0.2);
  EXPECT_EQ(data().vm_max, 2.0);
}

TEST_F(TaskInputTest, LeadingTerminatorSetsTheRanges) {
  Task t;
  t.curve().line("-1.0 /").curve().lines({"1.0 -100 /", "2.0 -150 /", "-0.5 /"});
  ASSERT_TRUE(read(t));
  // The leading terminator leaves curve 1 empty. As the first line read it still sets all four
  // ranges, with its absent Em counting as -1; the later data only extend vm_max and em_min.
  EXPECT_EQ(curves().curve_last[0], 0);
  EXPECT_EQ(data().vm_min, -1.0);
  EXPECT_EQ(data().vm_max, 2.0);
  EXPECT_EQ(data().em_min, -150.0);
  EXPECT_EQ(data().em_max, -1.0);
}

TEST_F(TaskInputTest, InputEndingAfterACurveHeadGivesAnEmptyCurve) {
  Task t;
  t.curve().lines({"1.0 -100 /", "2.0 -110 /", "-1.0 /"}).curve();
  ASSERT_TRUE(read(t));
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(curves().n_curves, 2);
  // Equal last indices for curves 1 and 2 mean that curve 2 holds no data.
  EXPECT_EQ(curves().curve_last[0], 2);
  EXPECT_EQ(curves().curve_last[1], 2);
  EXPECT_EQ(curves().skip_start[1], 0);
  EXPECT_EQ(curves().skip_end[1], 0);
  EXPECT_EQ(data().terminator_value, -10.0);
}

struct BlankCase {
  std::vector<const char*> ta0;
  std::vector<int> data_per_curve;
  int blank_first, blank_last;
};

TEST_F(TaskInputTest, BlankCurveIsTheFirstWithoutAcid) {
  // The blank indices are the datum range of the first curve whose TA0 counts as no acid, or -1
  // when there is none. 9e-11 and -1 count as no acid, while 1e-10 counts as acid. The first such
  // curve wins even when a later one also qualifies. An empty blank curve gives first 3 after last
  // 2.
  const std::vector<BlankCase> cases = {
      {{"0.001", "0", "0"}, {2, 2, 2}, 3, 4},     {{"0.001", "0.001", "0.001"}, {2, 2, 2}, -1, -1},
      {{"9e-11", "0", "0.001"}, {2, 2, 2}, 1, 2}, {{"1e-10", "0.001", "-1"}, {2, 2, 2}, 5, 6},
      {{"0.001", "0", "0"}, {2, 0, 2}, 3, 2},
  };
  for (const BlankCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.ta0));
    Task t;
    for (std::size_t k = 0; k < c.ta0.size(); ++k) {
      // Each curve's volumes start again at 1; -1.0 opens the next curve and -0.5 ends the data.
      t.curve(c.ta0[k]).data(c.data_per_curve[k]).line(k + 1 < c.ta0.size() ? "-1.0 /" : "-0.5 /");
    }
    ASSERT_TRUE(read(t));
    EXPECT_EQ(curves().blank_first, c.blank_first);
    EXPECT_EQ(curves().blank_last, c.blank_last);
  }
}

struct CapacityCase {
  const char* what;
  int data_lines;
  std::vector<std::string> after;
  bool message;
};

TEST_F(TaskInputTest, KeepsAtMost9999Data) {
  const char* const kIgnored =
      " Only the first 9999 data were read; the rest of the task input was ignored.";
  // The message appears only when data, sample readings or another curve still follow datum 9999.
  // Running out, a closing terminator or a line cut short gives no message. Reading stops at the
  // capacity in every case, so terminator_value stays -10 even where -0.5 or -1000 follows.
  const std::vector<CapacityCase> cases = {
      {"10,005 data and sample readings", 10005, {"-1000.0 /", "1 2 /"}, true},
      {"exactly 9,999 data", 9999, {}, false},
      {"9,999 data and an ending terminator", 9999, {"-0.5 /"}, false},
      {"9,999 data and a line cut short", 9999, {"3 4"}, false},
      {"9,999 data and sample readings", 9999, {"-1000.0 /", "1 2 /"}, true},
      {"9,999 data and another curve", 9999, {"-1.0 /", "0 /"}, true},
  };
  for (const CapacityCase& c : cases) {
    SCOPED_TRACE(c.what);
    Task t;
    t.curve().data(c.data_lines);
    t.body.insert(t.body.end(), c.after.begin(), c.after.end());
    ASSERT_TRUE(read(t));
    EXPECT_EQ(data().n_data, 9999);
    EXPECT_EQ(curves().n_curves, 1);
    EXPECT_EQ(curves().curve_last[0], 9999);
    EXPECT_EQ(data().terminator_value, -10.0);
    EXPECT_EQ(datum(9999).vm, 9999.0);
    EXPECT_EQ(datum(9999).input_position, 9999);
    EXPECT_EQ(messages(),
              c.message ? std::vector<std::string>{kIgnored} : std::vector<std::string>{});
  }
}

TEST_F(TaskInputTest, TheLineAtTheCapacityStillWidensTheVolumeRange) {
  Task t;
  t.curve().data(10000);
  ASSERT_TRUE(read(t));
  EXPECT_EQ(data().n_data, 9999);
  // The 10000th line is not stored, but its volume still raises vm_max to 10000.
  EXPECT_EQ(data().vm_max, 10000.0);
}

// Each sample reading is one free-form record of volume and value, both
// preset to 0.
TEST_F(TaskInputTest, SampleReadingsTakeTwoValuesPerRecord) {
  struct ReadingsCase {
    const char* what;
    std::vector<std::string> lines;  // after "-1000.0 /"
    std::vector<std::pair<double, double>> readings;
  };
  // A slash leaves the values it cuts off at 0, so "/ a comment alone" is the reading (0, 0).
  // Empty lines give no reading, and a final record lacking its value gives none.
  const std::vector<ReadingsCase> cases = {
      {"none", {}, {}},
      {"values and comments", {"1.5 262.4 / sample 1", "", "2 -48.9"}, {{1.5, 262.4}, {2, -48.9}}},
      {"values left out by a slash", {"5.0 /", "/ a comment alone"}, {{5, 0}, {0, 0}}},
      {"a third value is passed over", {"1 2 3", "4 5 /"}, {{1, 2}, {4, 5}}},
      {"a reading cut short by the end", {"1 2 /", "7.0"}, {{1, 2}}},
  };
  for (const ReadingsCase& c : cases) {
    SCOPED_TRACE(c.what);
    Task t;
    t.curve().lines({"1.0 -100 /", "-1000.0 /"});
    t.body.insert(t.body.end(), c.lines.begin(), c.lines.end());
    ASSERT_TRUE(read(t));
    // converts_sample_readings is called first; read_sample_readings then hands each record to the
    // callback in input order.
    ASSERT_TRUE(converts_sample_readings(run()));
    std::vector<std::pair<double, double>> readings;
    EXPECT_TRUE(read_sample_readings(
        run(), [&readings](const SampleReading& r) { readings.emplace_back(r.volume, r.value); }));
    EXPECT_EQ(readings, c.readings);
    EXPECT_TRUE(messages().empty());
  }
}

}  // namespace
}  // namespace quorim::run::task_input_test
