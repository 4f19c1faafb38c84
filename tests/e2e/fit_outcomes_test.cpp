// Batch runs whose fit the library refuses or that end with estimates that
// are not finite: the result files still describe the task, and the
// modified input stays a task input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "program_runner.h"

namespace quorim::testing {
namespace {

namespace fs = std::filesystem;

std::string example(const std::string& name) {
  std::ifstream in(fs::path(QUORIM_SOURCE_DIR) / "examples" / name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The task with line `number` (1-based) replaced; the rest of the lines kept
// up to `keep` lines when that is positive.
std::string edited(const std::string& task, const std::vector<std::pair<int, std::string>>& lines,
                   int keep = 0) {
  std::vector<std::string> all = lines_of(task);
  for (const auto& [number, text] : lines) all.at(static_cast<std::size_t>(number - 1)) = text;
  if (keep > 0) all.resize(static_cast<std::size_t>(keep));
  std::string out;
  for (const std::string& line : all) out += line + "\n";
  return out;
}

// The count after `label` in the results; -1 when it is missing or not a
// number (asterisks).
int count_in_results(const std::string& res, const std::string& label) {
  const std::size_t at = res.find(label);
  if (at == std::string::npos) return -1;
  std::istringstream field(res.substr(at + label.size(), 6));
  int count = -1;
  if (!(field >> count)) return -1;
  return count;
}

struct CurveRecord {
  double vm, em, ec0, vc, ec, verr, eerr;
};

std::vector<CurveRecord> curve_records(const std::string& crv) {
  std::vector<CurveRecord> records;
  for (const std::string& line : lines_of(crv)) {
    std::istringstream fields(line);
    CurveRecord r{};
    if (fields >> r.vm >> r.em >> r.ec0 >> r.vc >> r.ec >> r.verr >> r.eerr) records.push_back(r);
  }
  return records;
}

// The parameter line of `name` in the results: final value, standard
// deviation and initial value (the last two absent for a fixed parameter).
std::vector<std::string> parameter_fields(const std::string& res, const std::string& name) {
  for (const std::string& line : lines_of(res)) {
    std::istringstream fields(line);
    std::string first;
    if (fields >> first && first == name) {
      std::vector<std::string> rest;
      for (std::string field; fields >> field && rest.size() < 3;) rest.push_back(field);
      return rest;
    }
  }
  return {};
}

struct RefusedTask {
  const char* what;
  std::string task;
  std::vector<const char*> free_parameters;  // with the task's values as estimates
  std::vector<const char*> task_values;
  int degrees_of_freedom;  // of the averages; 0 or less: asterisks
};

// The overall value average of the results, or empty for asterisks.
std::string value_average_field(const std::string& res) {
  const std::string label = "Average of weighted deviation of ";
  const std::size_t at = res.find(label + "E: ") != std::string::npos ? res.find(label + "E: ")
                                                                      : res.find(label + "pH: ");
  if (at == std::string::npos) return "?";
  const std::size_t colon = res.find(':', at);
  return res.substr(colon + 2, 13);
}

// Every parameter fixed, or three free parameters for two data: the library
// refuses the fit, which then reads as one stopped at its start.  Fixing
// everything evaluates the curves at the task's values.
TEST(FitOutcomes, ARefusedFitReadsAsAFitStoppedAtItsStart) {
  const std::string hcl = example("hcl_naoh.tid");
  const std::vector<RefusedTask> cases = {
      {"every parameter fixed",
       edited(hcl, {{3, "13.78 0"}, {4, "400 0"}, {6, "0 0"}, {15, "0.01 0"}}),
       {},
       {},
       101},
      {"two data, three free parameters",
       edited(hcl, {{6, "0 0"}}, 19),
       {"pKw", "+TH0_c1"},
       {"1.378000E+01", "1.000000E-02"},
       -1},
  };
  for (const RefusedTask& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("t.tid", c.task);
    const ProgramRun run = run_program("quorimc", {"t", "-"}, dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("\n Warning: the fit stopped (INFO = 10010: NP < 1 or NP > N).\n"),
              std::string::npos)
        << run.out;

    const std::string res = dir.read("t.res");
    EXPECT_EQ(count_in_results(res, "Number of iterations:"), 0) << res;
    EXPECT_EQ(count_in_results(res, "Number of function evaluations:"), 0) << res;
    EXPECT_EQ(count_in_results(res, "Number of Jacobian evaluations:"), 0) << res;
    for (std::size_t k = 0; k < c.free_parameters.size(); ++k) {
      EXPECT_EQ(parameter_fields(res, c.free_parameters[k]),
                (std::vector<std::string>{c.task_values[k], "0.000000E+00", c.task_values[k]}))
          << res;
    }

    const std::vector<CurveRecord> records = curve_records(dir.read("t.crv"));
    ASSERT_FALSE(records.empty());
    double sum = 0.0;
    for (const CurveRecord& r : records) {
      EXPECT_EQ(r.vc, r.vm);
      EXPECT_EQ(r.verr, 0.0);
      EXPECT_EQ(r.ec, r.ec0);
      EXPECT_GT(std::abs(r.ec), 1.0);  // the model's value, not an empty field
      // EPSILON = fitted - measured, to the six digits written.
      EXPECT_NEAR(r.eerr, r.ec - r.em, 1e-5 * std::abs(r.em)) << r.vm;
      sum += r.eerr * r.eerr;
    }
    // Equal weights: sqrt(sum / dof), or asterisks without degrees of freedom.
    const std::string average = value_average_field(res);
    if (c.degrees_of_freedom > 0) {
      EXPECT_NEAR(std::atof(average.c_str()), std::sqrt(sum / c.degrees_of_freedom), 1e-5) << res;
    } else {
      EXPECT_EQ(average, std::string(13, '*')) << res;
    }
  }
}

struct NonFiniteTask {
  const char* what;
  std::vector<std::pair<int, std::string>> lines;
  std::vector<const char*> start_records;  // written as the fit's starting values
};

// Estimates that are not finite stay so in the results and curves, while the
// modified input carries the starting values and reads back as a task.
TEST(FitOutcomes, EstimatesThatAreNotFiniteLeaveAModifiedInputThatReadsBack) {
  const std::vector<NonFiniteTask> cases = {
      {"+TH0 of 1e-300",
       {{16, "1e-300 1"}},
       {" 1.37800E+01 1  / pKw ", " 4.00000E+02 1  / E0 ", " 1.00000-300 1  / +T(H)0 "}},
      {"V0 0 with a datum at volume 0", {{15, "0 0"}}, {" 1.37800E+01 1  / pKw "}},
  };
  for (const NonFiniteTask& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("t.tid", edited(example("acetic_acid.tid"), c.lines));
    const ProgramRun run = run_program("quorimc", {"t", "-"}, dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    EXPECT_NE(dir.read("t.res").find("NaN"), std::string::npos) << dir.read("t.res");
    EXPECT_NE(dir.read("t.crv").find("NaN"), std::string::npos);

    const std::string cin = dir.read("t.cin");
    EXPECT_EQ(cin.find("NaN"), std::string::npos) << cin;
    EXPECT_EQ(cin.find("Inf"), std::string::npos) << cin;
    for (const char* record : c.start_records) {
      EXPECT_NE(cin.find(std::string("\n") + record), std::string::npos) << record << "\n" << cin;
    }

    dir.write("again.tid", cin);
    const ProgramRun again = run_program("quorimc", {"again", "-"}, dir.path());
    EXPECT_EQ(again.exit_status, 0) << again.out << again.err;
    EXPECT_EQ(again.out.find("Incorrect syntax"), std::string::npos) << again.out;
    EXPECT_TRUE(dir.exists("again.res"));
  }
}

}  // namespace
}  // namespace quorim::testing
