// Batch runs of every example task with the example settings file: the
// message lines in order, the result files, and estimates that agree with
// the constants the example data were made from.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "program_runner.h"

namespace quorim::testing {
namespace {

namespace fs = std::filesystem;

struct Truth {
  const char* name;  // as in the results file, without its leading blanks
  double value;
};

struct Example {
  const char* task;
  int curves;
  int data;
  bool sample_readings;
  std::vector<Truth> truths;  // constants the data were simulated with
};

// A failing case names its task.
void PrintTo(const Example& example, std::ostream* os) { *os << example.task; }

const std::vector<Example>& examples() {
  static const std::vector<Example> all = {
      {"hcl_naoh",
       1,
       101,
       false,
       {{"pKw", 13.77}, {"E0", 398.6}, {"JH", 380.0}, {"+TH0_c1", 0.01012}}},
      {"hcl_naoh_carbonate",
       1,
       101,
       false,
       {{"pKw", 13.77}, {"E0", 398.6}, {"C_CO3", 0.002}, {"+TH0_c1", 0.01012}}},
      {"acetic_acid",
       3,
       51 + 61 + 81,
       false,
       {{"pKw", 13.77},
        {"E0", 398.6},
        {"lgB1_A", 4.56},
        {"+TH0_c1", 0.01012},
        {"+TH0_c2", 0.00497},
        {"+TH0_c3", 0.00205}}},
      {"phosphoric_acid",
       3,
       51 + 51 + 71,
       false,
       {{"pKw", 13.77}, {"lgB2_A", 18.4}, {"lgB3_A", 20.4}, {"+TH0_c2", 0.00203}}},
      {"ph_meter", 1, 101, false, {{"pKw", 13.77}, {"Id", 0.045}, {"m", -0.992}}},
      // The junction term is left out of this fit on purpose: the readings
      // are calibrated by the errors of the blank curve.
      {"sample_readings", 1, 101, true, {}},
  };
  return all;
}

struct Estimate {
  double value = 0.0;
  double standard_deviation = 0.0;
};

// Fitted parameters of a results file by name.
std::map<std::string, Estimate> fitted_parameters(const std::vector<std::string>& res) {
  std::map<std::string, Estimate> fitted;
  for (const std::string& line : res) {
    if (line.size() < 37 || line.substr(25, 5) == "fixed") continue;
    std::istringstream name(line.substr(1, 8));
    std::string key;
    name >> key;
    double value = 0.0;
    double sd = 0.0;
    std::istringstream numbers(line.substr(9, 28));
    if (numbers >> value >> sd) fitted[key] = {value, sd};
  }
  return fitted;
}

class ExamplesTest : public ::testing::TestWithParam<Example> {};

TEST_P(ExamplesTest, BatchRunWritesEveryFile) {
  const Example& ex = GetParam();
  const fs::path source = fs::path(QUORIM_SOURCE_DIR) / "examples";
  const std::string task = ex.task;
  TempDir dir;
  fs::copy_file(source / (task + ".tid"), dir.path() / (task + ".tid"));
  fs::copy_file(source / "quorim.cfg", dir.path() / "quorim.cfg");

  const ProgramRun run = run_program("quorimc", {task, "-"}, dir.path());
  EXPECT_EQ(run.exit_status, 0);
  const std::vector<std::string> out = lines_of(run.out);
  ASSERT_EQ(out.size(), 5u) << run.out;
  EXPECT_EQ(out[0], " Quorim v1.32a-20070323");
  EXPECT_TRUE(is_progress_line(out[1], ": Reading data ...")) << out[1];
  EXPECT_TRUE(is_progress_line(out[2], ": Starting the computation ...")) << out[2];
  EXPECT_TRUE(is_progress_line(out[3], ": Writing the results ...")) << out[3];
  EXPECT_TRUE(is_progress_line(out[4], ": Task has been finished.")) << out[4];

  ASSERT_TRUE(dir.exists(task + ".res"));
  const std::vector<std::string> res = lines_of(dir.read(task + ".res"));
  ASSERT_GT(res.size(), 4u + ex.curves);
  EXPECT_EQ(res[0], "***** Used version: Quorim v1.32a-20070323");
  EXPECT_EQ(res[1], "***** Input file: " + task + ".tid");
  // Every datum of the examples takes part in the fit.
  for (int c = 1; c <= ex.curves; ++c) {
    EXPECT_NE(res[2 + c].find(" fitted data (p[H]= 2."), std::string::npos) << res[2 + c];
    EXPECT_NE(res[2 + c].find("),  0/  0 omitted data from start/end."), std::string::npos);
  }
  const std::map<std::string, Estimate> fitted = fitted_parameters(res);
  for (const Truth& truth : ex.truths) {
    ASSERT_TRUE(fitted.count(truth.name)) << truth.name;
    const Estimate& e = fitted.at(truth.name);
    EXPECT_GT(e.standard_deviation, 0.0) << truth.name;
    EXPECT_LT(std::fabs(e.value - truth.value), 5.0 * e.standard_deviation)
        << truth.name << " " << e.value << " +- " << e.standard_deviation;
  }

  ASSERT_TRUE(dir.exists(task + ".crv"));
  const std::vector<std::string> crv = lines_of(dir.read(task + ".crv"));
  EXPECT_EQ(crv.size(), 1u + ex.curves + ex.data);

  ASSERT_TRUE(dir.exists(task + ".cin"));
  const std::vector<std::string> cin = lines_of(dir.read(task + ".cin"));
  EXPECT_EQ(dir.exists(task + ".phv"), ex.sample_readings);
  if (ex.sample_readings) {
    const std::vector<std::string> phv = lines_of(dir.read(task + ".phv"));
    ASSERT_EQ(phv.size(), 8u);
    EXPECT_EQ(phv[0], " Vm            p[H]    Em           Ec,Nernstian (from interpolation)");
    // The readings beyond the ends of the blank curve are flagged, the
    // others corrected by less than a millivolt.
    for (int r = 1; r <= 7; ++r) {
      const bool outside = phv[r].find("Outside of calibrated range.") != std::string::npos;
      EXPECT_EQ(outside, r >= 6) << phv[r];
      if (!outside) {
        EXPECT_LT(std::fabs(std::stod(phv[r].substr(33)) - std::stod(phv[r].substr(20, 13))), 1.0)
            << phv[r];
      }
    }
    EXPECT_EQ(cin[cin.size() - 8], "-1000.0 /");
    EXPECT_EQ(cin.back(), "0.00000E+00 -3.20500E+02");
  } else {
    // The modified input ends with the last datum of the last curve.
    EXPECT_EQ(cin.back().size(), 33u) << cin.back();
  }
}

// The fit shares the data among threads; their number changes no byte of
// any file (the files hold no time stamp).
TEST_P(ExamplesTest, ResultFilesAreTheSameForAnyNumberOfFitThreads) {
  const fs::path source = fs::path(QUORIM_SOURCE_DIR) / "examples";
  const std::string task = GetParam().task;
  std::vector<std::string> first;
  for (const char* threads : {"1", "2", "8"}) {
    TempDir dir;
    fs::copy_file(source / (task + ".tid"), dir.path() / (task + ".tid"));
    fs::copy_file(source / "quorim.cfg", dir.path() / "quorim.cfg");
    RunOptions options;
    options.environment = {{"QUORIM_FIT_THREADS", threads}};
    ASSERT_EQ(run_program("quorimc", {task, "-"}, dir.path(), options).exit_status, 0);
    std::vector<std::string> files;
    for (const char* extension : {".res", ".crv", ".cin", ".phv"}) {
      files.push_back(dir.exists(task + extension) ? dir.read(task + extension) : "");
    }
    if (first.empty()) {
      first = files;
    } else {
      EXPECT_TRUE(files == first) << threads << " threads";
    }
  }
  EXPECT_FALSE(first[0].empty());
}

INSTANTIATE_TEST_SUITE_P(Examples, ExamplesTest, ::testing::ValuesIn(examples()),
                         [](const ::testing::TestParamInfo<Example>& info) {
                           return std::string(info.param.task);
                         });

// The modified input of an example is itself a task input: run on it, the
// fit starts at the estimates and ends where it started.
TEST(ExamplesRoundTrip, ModifiedInputRunsToTheSameEstimates) {
  const fs::path source = fs::path(QUORIM_SOURCE_DIR) / "examples";
  TempDir dir;
  fs::copy_file(source / "acetic_acid.tid", dir.path() / "acetic_acid.tid");
  ASSERT_EQ(run_program("quorimc", {"acetic_acid", "-"}, dir.path()).exit_status, 0);
  fs::copy_file(dir.path() / "acetic_acid.cin", dir.path() / "again.tid");
  ASSERT_EQ(run_program("quorimc", {"again", "-"}, dir.path()).exit_status, 0);

  const auto first = fitted_parameters(lines_of(dir.read("acetic_acid.res")));
  const auto second = fitted_parameters(lines_of(dir.read("again.res")));
  ASSERT_EQ(first.size(), second.size());
  for (const auto& [name, e] : first) {
    ASSERT_TRUE(second.count(name)) << name;
    EXPECT_LT(std::fabs(second.at(name).value - e.value), 0.01 * e.standard_deviation) << name;
  }
}

}  // namespace
}  // namespace quorim::testing
