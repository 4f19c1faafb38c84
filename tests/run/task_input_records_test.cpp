// The records before the data: uncertainties, parameters, acid constants,
// curve blocks, and the failures of each.
#include <cmath>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "model/parameter_table.h"
#include "task_input_fixture.h"

namespace quorim::run::task_input_test {
namespace {

namespace slot = model::slot;

// Every field of a run that the reader fills, with every digit.
std::string snapshot(const RunContext& run) {
  std::ostringstream out;
  // Seventeen significant digits make equal strings mean bit-equal doubles, so comparing two
  // snapshots checks every field at once.
  out << std::setprecision(17);
  for (int k = 1; k <= model::kParameterCount; ++k) {
    out << "slot " << k << ' ' << run.parameters.value(k) << ' ' << run.parameters.flag(k) << '\n';
  }
  const CurveTable& curves = run.curves;
  for (int c = 0; c < model::kCurveCapacity; ++c) {
    out << "curve " << c + 1 << ' ' << run.model.nh[c] << ' ' << curves.curve_last[c] << ' '
        << curves.skip_start[c] << ' ' << curves.skip_end[c] << '\n';
  }
  const TitrationData& d = run.data;
  for (int x = 0; x < d.n_data; ++x) {
    out << "datum " << d.vm[x] << ' ' << d.em[x] << ' ' << d.we[x] << ' ' << d.wd[x] << ' '
        << d.ifixx[x] << ' ' << d.datum_flag[x] << ' ' << d.input_position[x] << ' '
        << run.curve_of[x] << '\n';
  }
  out << d.n_data << ' ' << curves.n_curves << ' ' << run.model.n_acid << ' ' << curves.blank_first
      << ' ' << curves.blank_last << ' ' << d.s_e << ' ' << d.s_v_abs << ' ' << d.s_v_rel << ' '
      << d.vm_min << ' ' << d.vm_max << ' ' << d.em_min << ' ' << d.em_max << ' '
      << d.terminator_value << '\n';
  return out.str();
}

// Two curves, two acid constants and sample readings.
Task full_task() {
  Task t;
  t.head[Task::kNacid] = "2 /";
  // With an acid count of 2, the two acid constants follow record 12, before the curve blocks.
  t.head.insert(t.head.end(), {"9.5 1 /", "14.2 0 /"});
  // Curve 1 has TA0 0.001 and H:A 1. Curve 2 has TA0 0, a fitted shift of 0.5 and H:A 0.5, and its
  // -1000.0 line is followed by one sample reading.
  t.curve("0.001", "0 0 /", "1 /")
      .lines({"1.0 -100 /", "2.0 -120 /", "-1.0 /"})
      .curve("0", "0.5 1 /", "0.5 /")
      .lines({"0.5 -150 /", "-1000.0 /", "3.0 -180 /"});
  return t;
}

TEST_F(TaskInputTest, FillsParametersModelInputsAndCurves) {
  // The prepare step spoils fields that the reader must overwrite: ndigit, every H:A, slot 12 and
  // flag 60.
  ASSERT_TRUE(read(full_task().text(), [](RunContext& r) {
    r.controls.ndigit = 0;
    r.model.nh.fill(9.0);
    r.parameters.value(12) = 5.0;
    r.parameters.flag(60) = 1;
  }));
  EXPECT_TRUE(messages().empty());
  const model::ParameterTable& p = run().parameters;

  // Acid constants beyond the count continue from the last one read in steps of -10: acid(3) =
  // 14.2 - 10 = 4.2, acid(4) = -5.8 and acid(9) = 14.2 - 70 = -55.8.
  const std::vector<std::pair<int, double>> values = {
      {slot::pKw, 13.78},    {slot::E0, 400.0},     {slot::slope, -59.16},  {slot::JH, 0.0},
      {slot::x_JH, 1.0},     {slot::JOH, 0.0},      {slot::y_JOH, 1.0},     {slot::C_base, 0.1},
      {slot::C_CO3, 0.0},    {slot::lgB1_CO3, 9.9}, {slot::lgB2_CO3, 16.2}, {slot::acid(1), 9.5},
      {slot::acid(2), 14.2}, {slot::acid(3), 4.2},  {slot::acid(4), -5.8},  {slot::acid(9), -55.8},
      {slot::V0(1), 25.0},   {slot::TH0(1), 0.01},  {slot::TA0(1), 0.001},  {slot::Shft(2), 0.5},
      {slot::TA0(2), 0.0}};
  for (const auto& [k, value] : values) EXPECT_NEAR(p.value(k), value, 1e-12) << "slot " << k;
  for (int k = 8; k <= 17; ++k) EXPECT_EQ(p.value(k), 0.0) << "slot " << k;
  // Slots from V0 of curve 3 on belong to curves not given, so they stay 0 and unfitted.
  for (int k = slot::V0(3); k <= model::kParameterCount; ++k) {
    EXPECT_EQ(p.value(k), 0.0) << "slot " << k;
    EXPECT_EQ(p.flag(k), 0) << "slot " << k;
  }
  for (int k = 1; k <= model::kParameterCount; ++k) {
    const bool fitted = k == slot::E0 || k == slot::acid(1) || k == slot::Shft(2);
    EXPECT_EQ(p.flag(k), fitted ? 1 : 0) << "slot " << k;
  }

  EXPECT_EQ(run().model.n_acid, 2);
  EXPECT_NEAR(run().model.fd_step, 1e-9, 1e-24);
  EXPECT_EQ(run().controls.ndigit, 14);
  EXPECT_EQ(run().model.nh[0], 1.0);
  EXPECT_EQ(run().model.nh[1], 0.5);
  // H:A of the curves not given is reset from the 9.0 set above to 0.
  for (int c = 3; c <= 10; ++c) EXPECT_EQ(run().model.nh[c - 1], 0.0);

  EXPECT_EQ(curves().n_curves, 2);
  EXPECT_EQ(curves().curve_last[0], 2);
  EXPECT_EQ(curves().curve_last[1], 3);
  EXPECT_EQ(data().n_data, 3);
  EXPECT_EQ(run().curve_of[0], 1);
  EXPECT_EQ(run().curve_of[1], 1);
  EXPECT_EQ(run().curve_of[2], 2);
  // Curve 2, with TA0 0, is the blank curve, and its one datum is datum 3.
  EXPECT_EQ(curves().blank_first, 3);
  EXPECT_EQ(curves().blank_last, 3);
  EXPECT_EQ(data().terminator_value, -1000.0);

  // The reader stands on the first sample reading.
  EXPECT_EQ(next_two_values(), std::make_pair(3.0, -180.0));
}

TEST_F(TaskInputTest, AcidCountOfOnlySlashMeansNoAcid) {
  Task t;
  t.head[Task::kNacid] = "/";
  t.curve().lines({"1.0 -100 /", "-0.5 /"});
  ASSERT_TRUE(read(t));
  EXPECT_EQ(run().model.n_acid, 0);
  for (int j = 1; j <= 9; ++j) {
    // With no acid, the same -10 steps start from lgB2_CO3, the last constant read: acid(1) = 16.2
    // - 10 = 6.2, down to acid(9) = -73.8.
    EXPECT_NEAR(run().parameters.value(slot::acid(j)), 16.2 - 10.0 * j, 1e-12) << j;
    EXPECT_EQ(run().parameters.flag(slot::acid(j)), 0);
  }
}

TEST_F(TaskInputTest, RecordsLeftOutKeepTheirDefaults) {
  Task t;
  t.head[Task::kSe] = "/";
  t.head[Task::kSv] = "/";
  t.head[Task::kPkw] = "/";
  t.curve().lines({"1.0 -100 /", "-0.5 /"});
  ASSERT_TRUE(read(t.text(), [](RunContext& r) {
    r.data.s_e = 7.0;
    r.data.s_v_abs = r.data.s_v_rel = 7.0;
    r.parameters.value(slot::pKw) = 7.0;
    r.parameters.flag(slot::pKw) = 7;
  }));
  // A record of only "/" gives the reader's defaults 0.1, 0.001 and 0.001, not the 7.0 set before
  // reading. pKw gets 0, unfitted.
  EXPECT_EQ(data().s_e, 0.1);
  EXPECT_EQ(data().s_v_abs, 0.001);
  EXPECT_EQ(data().s_v_rel, 0.001);
  EXPECT_EQ(run().parameters.value(slot::pKw), 0.0);
  EXPECT_EQ(run().parameters.flag(slot::pKw), 0);
}

TEST_F(TaskInputTest, TinyUncertaintiesWithFiniteWeightsAreAccepted) {
  Task t;
  // 1e-154 squared is 1e-308, so the weights 1/s^2 are near 1e308 yet still finite; the overflow
  // failure cases below go past that.
  t.head[Task::kSe] = "1e-154 /";
  t.head[Task::kSv] = "1e-154 1e-154 /";
  t.curve().lines({"0.0 -100 /", "-0.5 /"});
  ASSERT_TRUE(read(t));
  EXPECT_TRUE(std::isfinite(data().we[0])) << data().we[0];
  EXPECT_TRUE(std::isfinite(data().wd[0])) << data().wd[0];
  EXPECT_TRUE(messages().empty());
}

TEST_F(TaskInputTest, EmptyLinesAndCrLfLineEndsChangeNothing) {
  const Task t = full_task();
  ASSERT_TRUE(read(t));
  const std::string plain = snapshot(run());

  // Leading and repeated empty lines must give the same snapshot and leave the reader on the same
  // sample reading.
  ASSERT_TRUE(read("\n\n" + t.text("\n\n\n")));
  EXPECT_EQ(snapshot(run()), plain);
  EXPECT_EQ(next_two_values(), std::make_pair(3.0, -180.0));

  ASSERT_TRUE(read(t.text("\r\n")));
  EXPECT_EQ(snapshot(run()), plain);

  // A record whose values stand on several lines, with empty lines between.
  Task split = t;
  split.head[Task::kPkw] = "13.78\n\n";
  // The pKw record is split so that its flag "0 /" stands on a later line. body[1], the V0 line of
  // curve 1, is split by CRLF and empty lines.
  split.head.insert(split.head.begin() + Task::kPkw + 1, "0 /");
  split.body[1] = "25.0\r\n\r\n0 /";
  ASSERT_TRUE(read(split));
  EXPECT_EQ(snapshot(run()), plain);
  EXPECT_TRUE(messages().empty());
}

struct FailureCase {
  const char* what;
  std::function<std::string()> input;
  const char* message;
};

Task with_head(int index, const std::string& record) {
  Task t;
  t.head[index] = record;
  t.curve().lines({"1.0 -100 /", "-0.5 /"});
  return t;
}

// The head cut after the given record, whose last line is replaced.
std::string head_ending_in(int index, const std::string& last) {
  Task t;
  // resize keeps the records before index, so the replaced record ends the text and the input
  // stops inside it or right after it.
  t.head.resize(index);
  t.head.push_back(last);
  return t.text();
}

const char* const kSyntaxSe = " Incorrect syntax for the uncertainty of pHm or Em.";
const char* const kRangeSe = " The uncertainty of Em or pHm must be larger than 0.";
const char* const kSyntaxSv = " Incorrect syntax for the uncertainty of V.";
const char* const kRangeSv = " The uncertainty of V must be larger than 0.";
const char* const kSyntaxAcid = " Incorrect syntax for the number of the protonation steps.";
const char* const kRangeAcid = " The number of the protonation steps must be between 0 and  9.";

const std::vector<FailureCase>& failure_cases() {
  // In numbers: 1e-170 squared underflows to 0. 1e-160 squared is about 1e-320 and 1e-155 squared
  // about 1e-310, so 1/s^2 exceeds the double range. All three are reported as syntax faults. An
  // empty input fails on the first record.
  static const std::vector<FailureCase> cases = {
      {"empty input", [] { return std::string(); }, kSyntaxSe},
      {"s_e unreadable", [] { return with_head(Task::kSe, "0.1x /").text(); }, kSyntaxSe},
      {"s_e zero", [] { return with_head(Task::kSe, "0 /").text(); }, kRangeSe},
      {"s_e negative", [] { return with_head(Task::kSe, "-0.1 /").text(); }, kRangeSe},
      {"s_v unreadable", [] { return with_head(Task::kSv, "0.001 abc /").text(); }, kSyntaxSv},
      {"input ends within s_v", [] { return head_ending_in(Task::kSv, "0.001"); }, kSyntaxSv},
      {"s_v both zero", [] { return with_head(Task::kSv, "0 0 /").text(); }, kRangeSv},
      {"s_v negative and zero", [] { return with_head(Task::kSv, "-1 0 /").text(); }, kRangeSv},
      // An uncertainty whose weight 1/s^2 overflows.
      {"s_e 1e-170", [] { return with_head(Task::kSe, "1e-170 /").text(); }, kSyntaxSe},
      {"s_v_abs 1e-160", [] { return with_head(Task::kSv, "1e-160 0.001 /").text(); }, kSyntaxSv},
      {"s_v_rel 1e-155", [] { return with_head(Task::kSv, "0 1e-155 /").text(); }, kSyntaxSv},
      {"pKw unreadable", [] { return with_head(Task::kPkw, "pK 0 /").text(); },
       " Incorrect syntax in the line of parameter      pKw."},
      {"E0 flag not an integer", [] { return with_head(Task::kE0, "400 1.5 /").text(); },
       " Incorrect syntax in the line of parameter       E0."},
      {"input ends within lgB2_CO3", [] { return head_ending_in(10, "16.2"); },
       " Incorrect syntax in the line of parameter lgB2_CO3."},
      {"acid count unreadable", [] { return with_head(Task::kNacid, "two /").text(); },
       kSyntaxAcid},
      {"input ends before the acid count", [] { return head_ending_in(10, "16.2 0 /"); },
       kSyntaxAcid},
      {"acid count 10", [] { return with_head(Task::kNacid, "10 /").text(); }, kRangeAcid},
      {"acid count -1", [] { return with_head(Task::kNacid, "-1 /").text(); }, kRangeAcid},
      {"acid constant unreadable",
       [] {
         Task t = with_head(Task::kNacid, "2 /");
         t.head.insert(t.head.end(), {"9.5 1 /", "q 0 /"});
         return t.text();
       },
       " Incorrect syntax in the line of parameter   lgB2_A."},
      {"input ends before H:A of curve 2",
       [] {
         // -5 lies in the span that opens another curve, so the input ends where curve 2's H:A
         // should be.
         return Task().curve().lines({"1.0 -100 /", "-5 /"}).text();
       },
       " Incorrect syntax for the H:A ratio of curve  2."},
      {"H:A of curve 3 unreadable",
       [] {
         return Task()
             .curve()
             .line("-1.0 /")
             .curve()
             .line("-1.0 /")
             .curve("0", "0 0 /", "h /")
             .text();
       },
       " Incorrect syntax for the H:A ratio of curve  3."},
      {"TA0 of curve 2 unreadable",
       [] { return Task().curve().line("-1.0 /").curve("1e-3x").text(); },
       " Incorrect syntax in the line of parameter   TA0_c2."},
      {"input ends within the shift of curve 1", [] { return Task().curve("0", "0").text(); },
       " Incorrect syntax in the line of parameter  Shft_c1."},
      {"datum 57 unreadable",
       [] {
         // Terminators and dropped lines do not count.
         Task t;
         // 30 data, a dropped line of weight 0 and 26 more data make 56, so the bad Em is on the
         // 57th datum.
         t.curve().data(30).line("-1.0 /").curve().line("2.5 -90 0 /").data(26);
         return t.line("27.5 -1x0 /").text();
       },
       " Incorrect syntax in the line of 57. datum."},
      {"too many curves",
       [] {
         Task t;
         for (int c = 0; c < 10; ++c) t.curve().lines({"1.0 -100 /", "-1.0 /"});
         // Ten curves, each closed by -1.0, are followed by an eleventh curve head.
         return t.curve().text();
       },
       " Too many curves!"},
  };
  return cases;
}

TEST_F(TaskInputTest, EachFaultGivesItsOneMessage) {
  for (const FailureCase& c : failure_cases()) {
    SCOPED_TRACE(c.what);
    // Each case must fail with exactly one message line.
    EXPECT_FALSE(read(c.input()));
    EXPECT_EQ(messages(), std::vector<std::string>{c.message});
  }
}

TEST_F(TaskInputTest, TenCurvesAreAccepted) {
  Task t;
  for (int c = 0; c < 9; ++c) t.curve().lines({"1.0 -100 /", "-1.0 /"});
  t.curve().lines({"1.0 -100 /", "2.0 -110 /", "-0.5 /"});
  ASSERT_TRUE(read(t));
  EXPECT_EQ(curves().n_curves, 10);
  // Nine curves of one datum and one curve of two give 11 data; datum 11, at index 10, belongs to
  // curve 10.
  EXPECT_EQ(curves().curve_last[9], 11);
  EXPECT_EQ(run().curve_of[10], 10);
  EXPECT_TRUE(messages().empty());
}

}  // namespace
}  // namespace quorim::run::task_input_test
