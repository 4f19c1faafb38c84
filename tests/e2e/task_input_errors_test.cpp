// A batch run of quorimc on faulty task inputs: each fault gives its one
// message line after the reading line, then the finishing line, exit status
// 1 and no result file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_runner.h"

namespace quorim::testing {
namespace {

// Records 1 to 12, one per line.
const std::vector<std::string> kHead = {"0.1 /",      "0.001 0.001 /", "13.78 0 /", "400 0 /",
                                        "-59.16 0 /", "0 0 /",         "0 0 /",     "0.1 0 /",
                                        "0 0 /",      "9.9 0 /",       "16.2 0 /",  "0 /"};

// Each line gets its own newline, the last one too, so joined pieces add up to one input with no
// missing or doubled break: join({"a", "b"}) gives "a\nb\n".
std::string join(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// The five records of one curve, the H:A ratio first and the shift last; the defaults give a
// well-formed curve, and each argument lets a case break just that one record.
std::string curve(const std::string& shift = "0 0 /", const std::string& ha = "0 /") {
  return join({ha, "25.0 0 /", "0.01 0 /", "0 0 /", shift});
}

const std::string kData = join({"1.0 -100 /", "2.0 -200 /"});

// The head with record k (1-based) replaced, then one curve.
std::string task_with_record(int k, const std::string& record) {
  // k is 1-based, so record k sits at index k - 1; k must be 1 to 12.
  std::vector<std::string> head = kHead;
  head[k - 1] = record;
  return join(head) + curve() + kData + "-0.5 /\n";
}

// Everything before the first newline is replaced and that newline is kept: "a\nb\n" with "x"
// gives "x\nb\n".
std::string with_first_line(const std::string& text, const std::string& line) {
  return line + text.substr(text.find('\n'));
}

struct FaultCase {
  std::string input;
  std::string message;
};

TEST(TaskInputErrors, EachFaultEndsTheBatchRunWithItsMessage) {
  // Ten curves, each with its data and a "-1.0 /" record after it, then an eleventh with its data;
  // that eleventh curve is what draws " Too many curves!".
  std::string eleven_curves = join(kHead);
  for (int c = 0; c < 10; ++c) eleven_curves += curve() + kData + "-1.0 /\n";
  eleven_curves += curve() + kData;

  std::vector<std::string> fitted_e0 = kHead;
  // Index 3 is record 4; its second field set to 1, together with the curve's shift record "0 1
  // /", gives the E0-and-shift fault.
  fitted_e0[3] = "400 1 /";

  // Each message is compared whole, so the program's leading space and its padding ("parameter
  // pKw", "between 0 and  9") must stay as shown.
  const std::vector<FaultCase> cases = {
      {task_with_record(1, "x /"), " Incorrect syntax for the uncertainty of pHm or Em."},
      {task_with_record(1, "0 /"), " The uncertainty of Em or pHm must be larger than 0."},
      {task_with_record(2, "0.001 x /"), " Incorrect syntax for the uncertainty of V."},
      {task_with_record(2, "0 0 /"), " The uncertainty of V must be larger than 0."},
      {task_with_record(3, "x 0 /"), " Incorrect syntax in the line of parameter      pKw."},
      {task_with_record(12, "x /"), " Incorrect syntax for the number of the protonation steps."},
      {task_with_record(12, "12 /"),
       " The number of the protonation steps must be between 0 and  9."},
      {eleven_curves, " Too many curves!"},
      {join(kHead) + curve("0 0 /", "h /"), " Incorrect syntax for the H:A ratio of curve  1."},
      {join(kHead) + curve() + "1.0 x /\n", " Incorrect syntax in the line of 1. datum."},
      {join(fitted_e0) + curve("0 1 /") + kData + "-0.5 /\n",
       " The E0 and all the shift parameters cannot be fitted together!"},
      // A number that is not finite is a fault of its record.
      {task_with_record(1, "NaN /"), " Incorrect syntax for the uncertainty of pHm or Em."},
      {task_with_record(1, "Inf /"), " Incorrect syntax for the uncertainty of pHm or Em."},
      {task_with_record(2, "NaN NaN /"), " Incorrect syntax for the uncertainty of V."},
      {task_with_record(3, "1e400 0 /"), " Incorrect syntax in the line of parameter      pKw."},
      {join(kHead) + join({"0 /", "-Infinity 0 /"}),
       " Incorrect syntax in the line of parameter    V0_c1."},
      {join(kHead) + curve() + "NaN -100 /\n", " Incorrect syntax in the line of 1. datum."},
      {join(kHead) + curve() + kData + "3.0 1e400 /\n",
       " Incorrect syntax in the line of 3. datum."},
      {join(kHead) + curve() + "1.0 -100 nan /\n", " Incorrect syntax in the line of 1. datum."},
      // So is an uncertainty whose weight 1/s^2 is not.
      {with_first_line(example_task("sample_readings.tid"), "1e-170 /"),
       " Incorrect syntax for the uncertainty of pHm or Em."},
      {task_with_record(2, "1e-160 0.001 /"), " Incorrect syntax for the uncertainty of V."},
  };

  for (const FaultCase& c : cases) {
    // Names the expected message in any failure, since every case runs in the same loop.
    SCOPED_TRACE(c.message);
    TempDir dir;
    dir.write("task.tid", c.input);
    const ProgramRun run = run_program("quorimc", {"task", "-"}, dir.path());
    EXPECT_EQ(run.exit_status, 1);
    const std::vector<std::string> lines = lines_of(run.out);
    // A wrong count ends the whole test, the cases after it too, before lines[2] and lines[3] can
    // be read out of range.
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_EQ(lines[0], " Quorim v1.32a-20070323");
    EXPECT_TRUE(is_progress_line(lines[1], ": Reading data ...")) << lines[1];
    EXPECT_EQ(lines[2], c.message);
    EXPECT_TRUE(is_progress_line(lines[3], ": Task has been finished.")) << lines[3];
    // A faulty input must leave no result file of any of the four kinds.
    for (const char* result : {"task.res", "task.crv", "task.cin", "task.phv"}) {
      EXPECT_FALSE(dir.exists(result)) << result;
    }
  }
}

}  // namespace
}  // namespace quorim::testing
