// Batch runs whose fit the library refuses, whose model rejects the start or
// that end with values that are not finite, and runs with flags other than
// 0 and 1: the result files still describe the task, and the modified input
// stays a task input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "program_runner.h"

namespace quorim::testing {
namespace {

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
  const char* warning;
  std::vector<const char*> free_parameters;  // with the task's values as estimates
  std::vector<const char*> task_values;
  std::size_t data;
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

// Every parameter fixed, three free parameters for two data, or no data at
// all: the library refuses the fit, which then reads as one stopped at its
// start, without standard deviations.  Fixing everything evaluates the curves
// at the task's values.
TEST(FitOutcomes, ARefusedFitReadsAsAFitStoppedAtItsStart) {
  const std::string hcl = example_task("hcl_naoh.tid");
  const char* const too_few = "\n Warning: the fit stopped (INFO = 10010: NP < 1 or NP > N).\n";
  const std::vector<RefusedTask> cases = {
      {"every parameter fixed",
       edited(hcl, {{3, "13.78 0"}, {4, "400 0"}, {6, "0 0"}, {15, "0.01 0"}}),
       too_few,
       {},
       {},
       101,
       101},
      {"two data, three free parameters",
       edited(hcl, {{6, "0 0"}}, 19),
       too_few,
       {"pKw", "+TH0_c1"},
       {"1.378000E+01", "1.000000E-02"},
       2,
       -1},
      // Without data the values read as pH readings, hence "Id".
      {"no data",
       edited(hcl, {}, 17),
       "\n Warning: the fit stopped (INFO = 11010: N < 1; NP < 1 or NP > N).\n",
       {"pKw", "Id", "+TH0_c1"},
       {"1.378000E+01", "4.000000E+02", "1.000000E-02"},
       0,
       -3},
  };
  for (const RefusedTask& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("t.tid", c.task);
    const ProgramRun run = run_program("quorimc", {"t", "-"}, dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(c.warning), std::string::npos) << run.out;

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
    ASSERT_EQ(records.size(), c.data);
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
    dir.write("t.tid", edited(example_task("acetic_acid.tid"), c.lines));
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

// A calibration of the electrode in the acid region alone: 25 cm3 of HCl
// titrated with 0.1 M NaOH to just before the equivalence point, pKw fixed
// (it is not seen there), read as E = a + b lg[H+] plus normal noise of
// `noise` (mV or pH units, as the readings).
struct Calibration {
  const char* what;
  const char* intercept_name;  // of a in the results
  const char* slope_name;      // of b
  double a, b;                 // the electrode the data were made from
  double a_start, b_start;
  double acid;  // +TH0 the data were made from; the task says 0.01
  bool acid_free;
  double noise;
};

std::string acid_region_task(const Calibration& c) {
  const double kw = std::pow(10.0, -13.78);
  std::mt19937 bits(20261216);
  const auto uniform = [&bits] { return (static_cast<double>(bits()) + 0.5) / 4294967296.0; };
  std::ostringstream task;
  task << c.noise << " / uncertainty of the readings\n0.002 0.0005\n13.78 0 / pKw\n"
       << c.a_start << " 1\n"
       << c.b_start << " 1\n0 0\n0 0\n0.1 0\n0 0\n9.57 0\n15.6 0\n0\n0\n25 0\n0.01 "
       << (c.acid_free ? 1 : 0) << "\n0 0\n0 0\n";
  for (int i = 0; i < 25; ++i) {
    const double v = 0.1 * i;
    const double th = (c.acid * 25.0 - 0.1 * v) / (25.0 + v);
    const double h = (th + std::sqrt(th * th + 4.0 * kw)) / 2.0;
    const double gauss = std::sqrt(-2.0 * std::log(uniform())) * std::cos(2.0 * M_PI * uniform());
    char line[64];
    std::snprintf(line, sizeof line, "%.3f %.4f 1\n", v,
                  c.a + c.b * std::log10(h) + c.noise * gauss);
    task << line;
  }
  return task.str();
}

// With pKw fixed ahead of the free parameters the fit still leaves its start
// and ends near the electrode the data were made from, its residuals at the
// level of the noise.
TEST(FitOutcomes, AnAcidRegionCalibrationWithPKwFixedMovesFromItsStart) {
  const Calibration cases[] = {
      {"E0 and slope", "E0", "ln10RTzF", 402.5, 58.7, 400.0, 59.16, 0.01, false, 0.1},
      {"E0, slope and acid", "E0", "ln10RTzF", 402.5, 58.7, 400.0, 59.16, 0.01008, true, 0.1},
      {"pH readings", "Id", "m", 0.05, -0.985, 0.0, -1.0, 0.01, false, 0.005},
  };
  for (const Calibration& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("t.tid", acid_region_task(c));
    const ProgramRun run = run_program("quorimc", {"t", "-"}, dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("Warning"), std::string::npos) << run.out;

    const std::string res = dir.read("t.res");
    EXPECT_GT(count_in_results(res, "Number of iterations:"), 1) << res;
    const std::pair<const char*, double> truths[] = {
        {c.intercept_name, c.a}, {c.slope_name, c.b}, {"+TH0_c1", c.acid}};
    for (const auto& [name, truth] : truths) {
      if (std::string(name) == "+TH0_c1" && !c.acid_free) continue;
      const std::vector<std::string> fields = parameter_fields(res, name);
      ASSERT_EQ(fields.size(), 3u) << name << "\n" << res;
      const double estimate = std::atof(fields[0].c_str());
      const double sd = std::atof(fields[1].c_str());
      EXPECT_GT(sd, 0.0) << name;
      EXPECT_LT(std::abs(estimate - truth), 4.0 * sd) << name << "\n" << res;
    }
    EXPECT_LT(std::atof(value_average_field(res).c_str()), 2.0 * c.noise) << res;
  }
}

// Fitting a carbonate constant without carbonate: the library cannot estimate
// it and leaves its deviation at 0, which must not read as an exact value.
TEST(FitOutcomes, AParameterTheDataCannotDetermineHasNoDeviation) {
  TempDir dir;
  dir.write("t.tid", edited(example_task("hcl_naoh.tid"), {{10, "9.57 1"}}));
  const ProgramRun run = run_program("quorimc", {"t", "-"}, dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("not full rank"), std::string::npos) << run.out;
  const std::string res = dir.read("t.res");
  EXPECT_EQ(count_in_results(res, "Rank deficiency:"), 1) << res;
  EXPECT_NE(res.find("\n lgB1_CO3  9.570000E+00" + std::string(14, '*') + "    9.570000E+00\n"),
            std::string::npos)
      << res;
  // The parameters the data do determine keep their deviations.
  EXPECT_GT(std::atof(parameter_fields(res, "pKw").at(1).c_str()), 0.0) << res;
}

// pKw 400 fixed makes Kw 0: past the equivalence point [H+] is 0, its p[H]
// infinite and the potentials not numbers.  Every record keeps its fields.
TEST(FitOutcomes, ValuesThatAreNotFiniteKeepEveryCurveRecordInItsFields) {
  TempDir dir;
  dir.write("t.tid", edited(example_task("hcl_naoh.tid"),
                            {{3, "400 0"}, {4, "400 0"}, {6, "0 0"}, {15, "0.01 0"}}));
  const ProgramRun run = run_program("quorimc", {"t", "-"}, dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
  const std::string crv = dir.read("t.crv");
  EXPECT_NE(crv.find(" Inf "), std::string::npos) << crv;
  int data_records = 0;
  for (const std::string& line : lines_of(crv)) {
    if (line.find("Curve") != std::string::npos || line.find("Vm") != std::string::npos) continue;
    std::istringstream fields(line);
    int count = 0;
    for (std::string field; fields >> field;) ++count;
    EXPECT_EQ(count, 11) << line;
    ++data_records;
  }
  EXPECT_EQ(data_records, 101);
}

// The results without the line that names the task input.
std::string results_of_the_fit(const std::string& res) {
  std::string out;
  for (const std::string& line : lines_of(res)) {
    if (line.rfind("***** Input file: ", 0) != 0) out += line + "\n";
  }
  return out;
}

// Any flag but 0 fits its slot: -1 or -7 on a slot after pKw gives the fit of
// the flag 1, estimates, deviations and curves alike.
TEST(FitOutcomes, ANegativeFlagFitsItsSlotLikeOne) {
  struct FlagCase {
    const char* what;
    std::vector<std::pair<int, std::string>> fitted_by_one, fitted_by_negative;
  };
  const FlagCase cases[] = {
      {"+TH0", {{15, "0.01 1"}}, {{15, "0.01 -1"}}},
      {"E0 and JH", {{4, "400 1"}, {6, "0 1"}}, {{4, "400 -7"}, {6, "0 -1"}}},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("one.tid", edited(example_task("hcl_naoh.tid"), c.fitted_by_one));
    dir.write("negative.tid", edited(example_task("hcl_naoh.tid"), c.fitted_by_negative));
    const ProgramRun one = run_program("quorimc", {"one", "-"}, dir.path());
    const ProgramRun negative = run_program("quorimc", {"negative", "-"}, dir.path());
    ASSERT_EQ(one.exit_status, 0) << one.out << one.err;
    ASSERT_EQ(negative.exit_status, 0) << negative.out << negative.err;
    EXPECT_EQ(negative.out.find("Warning"), std::string::npos) << negative.out;
    EXPECT_EQ(results_of_the_fit(dir.read("negative.res")),
              results_of_the_fit(dir.read("one.res")));
    EXPECT_EQ(dir.read("negative.crv"), dir.read("one.crv"));
  }
}

// The estimate and deviation of a fitted parameter in the results.
std::pair<double, double> estimate_and_deviation(const std::string& res, const std::string& name) {
  const std::vector<std::string> fields = parameter_fields(res, name);
  if (fields.size() < 2) return {NAN, NAN};
  return {std::atof(fields[0].c_str()), std::atof(fields[1].c_str())};
}

// Whether a record of the modified input goes on after its E12.5 value with
// this text.
bool has_record_after_value(const std::string& cin, const std::string& text) {
  for (const std::string& line : lines_of(cin)) {
    if (line.size() > 12 && line.compare(12, text.size(), text) == 0) return true;
  }
  return false;
}

// A flag that fills its field is written apart from the value before it, so
// that the modified input runs as a task with the task's own flags and, from
// the estimates, ends at the same fit.
TEST(FitOutcomes, AModifiedInputWithWideFlagsRunsAsATask) {
  struct WideFlagCase {
    const char* what;
    std::vector<std::pair<int, std::string>> lines;
    std::vector<std::string> flag_records;  // flag, comment start and label
    std::vector<const char*> fitted;
  };
  const WideFlagCase cases[] = {
      {"+TH0 -1",
       {{15, "0.01 -1"}},
       {" 1  / pKw ", " -1  / +T(H)0 in mol/dm3 for curve 1              parameter 32"},
       {"pKw", "E0", "JH", "+TH0_c1"}},
      {"E0 12 and JH -3",
       {{4, "400 12"}, {6, "0 -3"}},
       {" 12  / E0 ", " -3  / JH ", " 1  / +T(H)0 "},
       {"pKw", "E0", "JH", "+TH0_c1"}},
      // Every slot free: the listed slots keep their forms and flags.
      {"pKw -1", {{3, "13.78 -1"}}, {" -1  / pKw ", " 0  / JOH "}, {"pKw", "E0", "+TH0_c1"}},
  };
  for (const WideFlagCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("t.tid", edited(example_task("hcl_naoh.tid"), c.lines));
    const ProgramRun first = run_program("quorimc", {"t", "-"}, dir.path());
    ASSERT_EQ(first.exit_status, 0) << first.out << first.err;
    const std::string cin = dir.read("t.cin");
    for (const std::string& record : c.flag_records) {
      EXPECT_TRUE(has_record_after_value(cin, record)) << record << "\n" << cin;
    }

    dir.write("again.tid", cin);
    const ProgramRun again = run_program("quorimc", {"again", "-"}, dir.path());
    ASSERT_EQ(again.exit_status, 0) << again.out << again.err;
    ASSERT_TRUE(dir.exists("again.res")) << again.out;
    for (const std::string& record : c.flag_records) {
      EXPECT_TRUE(has_record_after_value(dir.read("again.cin"), record)) << record;
    }
    for (const char* name : c.fitted) {
      const auto [estimate, sd] = estimate_and_deviation(dir.read("t.res"), name);
      const auto [again_estimate, again_sd] = estimate_and_deviation(dir.read("again.res"), name);
      EXPECT_NEAR(again_estimate, estimate, 0.01 * sd) << name;
      EXPECT_NEAR(again_sd, sd, 0.01 * sd) << name;
    }
  }
}

// The model rejects the negative carbonate of the start: no value of the
// model exists, and none is written as a number.
TEST(FitOutcomes, ARejectedStartWritesNoModelValue) {
  TempDir dir;
  dir.write("t.tid", edited(example_task("hcl_naoh.tid"), {{9, "-0.002 0"}}));
  const ProgramRun run = run_program("quorimc", {"t", "-"}, dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("(INFO = 50005:"), std::string::npos) << run.out;

  int data_records = 0;
  for (const std::string& line : lines_of(dir.read("t.crv"))) {
    std::istringstream in(line);
    std::vector<std::string> fields;
    for (std::string field; in >> field;) fields.push_back(field);
    if (fields.size() != 11 || fields[0] == "Vm") continue;
    ++data_records;
    EXPECT_EQ(line.size(), 148u) << line;
    // Vm, Em, Ec0, Vc, Ec, Verr, Eerr, p[H], Vm, Em, junction term.
    EXPECT_EQ(fields[3], fields[0]) << line;  // the volume stays as measured
    for (const int model_column : {2, 4, 5, 6, 7, 10}) {
      EXPECT_EQ(fields[model_column], "NaN") << line;
    }
  }
  EXPECT_EQ(data_records, 101);

  const std::string res = dir.read("t.res");
  EXPECT_NE(res.find("\n 1:101 fitted data (p[H]= NaN- NaN),  0/  0 omitted data"),
            std::string::npos)
      << res;
  EXPECT_NE(res.find("\n Average of weighted deviation of volume:           NaN\n"
                     "      Average of weighted deviation of E:           NaN\n"),
            std::string::npos)
      << res;
}

// pKw 350 fixed makes Kw 0 in floating point: the deviations past the
// equivalence point are not numbers, and so is their average.
TEST(FitOutcomes, AnAverageThatIsNotFiniteReadsAsSuch) {
  TempDir dir;
  dir.write("t.tid", edited(example_task("hcl_naoh.tid"), {{3, "350 0"}}));
  const ProgramRun run = run_program("quorimc", {"t", "-"}, dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
  EXPECT_EQ(value_average_field(dir.read("t.res")), "          NaN") << dir.read("t.res");
}

}  // namespace
}  // namespace quorim::testing
