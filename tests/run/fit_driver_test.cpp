// The fit of a whole task through the installed library.
#include "run/fit_driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "model/titration_model.h"
#include "tests/odrpack/console_capture.h"
#include "tests/run/fit_task.h"

namespace quorim::run::fit_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<double> estimates(const RunContext& run) {
  return {run.parameters.values(), run.parameters.values() + 70};
}

TEST(FitDriver, RecoversTheParametersOfASyntheticTaskAndItsErrorsScaleWithTheNoise) {
  FitTask task;
  RunContext& run = task.run();
  run_fit(run);
  ASSERT_GE(run.controls.info % 10, 1);
  ASSERT_LE(run.controls.info % 10, 3);
  EXPECT_LT(run.controls.info, 10000);
  EXPECT_THAT(task.message_lines(), IsEmpty());  // questionable derivatives pass silently
  EXPECT_EQ(run.results.estimated_parameters(), static_cast<int>(kFitted.size()));
  EXPECT_EQ(run.results.rank_deficiency(), 0);
  EXPECT_GT(run.results.iterations(), 1);

  FitTask quiet(0.5);
  run_fit(quiet.run());
  for (const FittedSlot& f : kFitted) {
    SCOPED_TRACE(run.parameters.name(f.slot));
    const double sd = run.results.standard_deviation(f.slot);
    ASSERT_GT(sd, 0.0);
    EXPECT_LT(std::abs(run.parameters.value(f.slot) - f.truth), 3.0 * sd)
        << run.parameters.value(f.slot) << " +- " << sd;
    EXPECT_EQ(run.results.initial_value(f.slot), f.start);
    // Half the noise with the same draws: half the standard deviation.
    EXPECT_NEAR(quiet.run().results.standard_deviation(f.slot) / sd, 0.5, 0.01);
  }
}

TEST(FitDriver, LeavesTheInitialCurveTheFitAndTheFreeHydrogenOfTheLastEvaluation) {
  FitTask task;
  RunContext& run = task.run();
  const std::vector<double> start = estimates(run);
  const int n = run.data.n_data;

  // The initial curve, computed independently at the starting values.
  model::ModelState state = run.model;
  std::vector<double> initial(n), unused(1);
  std::int32_t istop = 1;
  model::TitrationModel(state, run.curve_of)
      .evaluate(n, 1, 70, 1, n, 1, 70, start.data(), run.data.vm.data(), run.parameters.flags(),
                run.data.ifixx.data(), 10001, 1, initial.data(), unused.data(), unused.data(),
                istop);
  ASSERT_EQ(istop, 0);
  const model::ModelState at_start = state;
  run_fit(run);
  for (int i = 0; i < n; ++i) EXPECT_EQ(run.data.ec0[i], initial[i]) << i;

  // Per datum: corrected volume = measured + DELTA, fitted value = measured
  // + EPSILON = the model at the estimates and the corrected volume, whose
  // p[H] the model left behind in the run's own working block.  The library
  // keeps FN and the p[H] of its last evaluation, a little before the end.
  std::vector<double> xplusd(n), fitted(n);
  for (int i = 1; i <= n; ++i) {
    xplusd[i - 1] = run.results.corrected_volume(i);
    EXPECT_NEAR(xplusd[i - 1], run.data.vm[i - 1] + run.results.delta(i), 1e-12);
    EXPECT_NEAR(run.results.fitted_value(i), run.data.em[i - 1] + run.results.epsilon(i), 1e-4);
  }
  model::TitrationModel(state, run.curve_of)
      .evaluate(n, 1, 70, 1, n, 1, 70, run.parameters.values(), xplusd.data(),
                run.parameters.flags(), run.data.ifixx.data(), 10001, 1, fitted.data(),
                unused.data(), unused.data(), istop);
  double moved = 0.0;
  for (int i = 1; i <= n; ++i) {
    EXPECT_NEAR(run.results.fitted_value(i), fitted[i - 1], 1e-4) << i;
    EXPECT_NEAR(run.model.lgh_point[i - 1], state.lgh_point[i - 1], 1e-5) << i;
    moved = std::max(moved, std::abs(run.model.lgh_point[i - 1] - at_start.lgh_point[i - 1]));
  }
  EXPECT_GT(moved, 1e-3);
  // A refit keeps ec0 and starts from the estimates of the fit before it.
  const std::vector<double> first_estimates = estimates(run);
  refit(run);
  for (int i = 0; i < n; ++i) EXPECT_EQ(run.data.ec0[i], initial[i]) << i;
  for (const FittedSlot& f : kFitted) {
    EXPECT_EQ(run.results.initial_value(f.slot), first_estimates[f.slot - 1]);
  }
}

struct Ending {
  const char* what;
  std::function<void(RunContext&)> set_up;
  std::int32_t info;
  std::vector<std::string> warning;
};

TEST(FitDriver, AFitThatDoesNotConvergeOrStopsIsReportedAndItsResultsStand) {
  const std::vector<Ending> endings = {
      {"starting values rejected",
       [](RunContext& r) { r.parameters.value(model::slot::C_CO3) = -0.001; },
       50005,
       {" Warning: the fit stopped (INFO = 50005:",
        "  the model rejected a parameter vector the library needed)."}},
      // Every slot freed: the unlisted ones are not determined by the data.
      {"negative first fit flag",
       [](RunContext& r) { r.parameters.flag(1) = -1; },
       11,
       {" Warning: the fit converged on a problem that is not full rank (INFO = 11:",
        "  problem is not full rank at solution; sum of squares convergence)."}},
      {"iteration limit",
       [](RunContext& r) { r.controls.maxit = 3; },
       4,
       {" Warning: the fit did not converge (INFO = 4: iteration limit reached)."}},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.what);
    FitTask task;
    RunContext& run = task.run();
    e.set_up(run);
    const std::vector<double> start = estimates(run);
    run_fit(run);
    EXPECT_EQ(run.controls.info, e.info);
    EXPECT_EQ(task.message_lines(), e.warning);
    if (e.info >= 10000) {
      // Stopped before the first iteration: the starting values stand.
      EXPECT_EQ(estimates(run), start);
      EXPECT_EQ(run.results.iterations(), 0);
    } else {
      if (e.info % 10 == 4) {
        EXPECT_EQ(run.results.iterations(), run.controls.maxit);
      }
      EXPECT_NE(estimates(run), start);
    }
    for (int i = 1; i <= run.data.n_data; ++i) {
      EXPECT_EQ(run.results.corrected_volume(i), run.data.vm[i - 1] + run.results.delta(i));
    }
  }
}

TEST(FitDriver, TheRejectedStartLeavesEc0AndTheFreedFlagsCountAllSlots) {
  FitTask rejected;
  rejected.run().parameters.value(model::slot::V0(7)) = -1.0;  // an idle curve's slot
  run_fit(rejected.run());
  EXPECT_EQ(rejected.run().controls.info, 50005);
  for (int k = 1; k <= 70; ++k) {
    EXPECT_EQ(rejected.run().results.initial_value(k), rejected.run().parameters.value(k));
  }
  for (int i = 0; i < rejected.run().data.n_data; ++i) EXPECT_EQ(rejected.run().data.ec0[i], 0.0);
  for (int i = 1; i <= rejected.run().data.n_data; ++i) {
    EXPECT_EQ(rejected.run().results.delta(i), 0.0);
    EXPECT_EQ(rejected.run().results.epsilon(i), 0.0);
    EXPECT_EQ(rejected.run().results.fitted_value(i), 0.0);
  }

  FitTask freed;
  freed.run().parameters.flag(1) = -1;
  run_fit(freed.run());
  EXPECT_EQ(freed.run().results.estimated_parameters(), 70);
}

// A refit that the library refuses (every parameter fixed now) stops at its
// start, the estimates of the fit before it: counts 0, no volume errors, and
// the fitted values are the model's at those estimates.
TEST(FitDriver, ARefusedRefitReadsAsAFitStoppedAtTheEstimatesBeforeIt) {
  FitTask task;
  RunContext& run = task.run();
  run_fit(run);
  ASSERT_LT(run.controls.info, 10000);
  const std::vector<double> first_estimates = estimates(run);
  for (int k = 1; k <= 70; ++k) run.parameters.flag(k) = 0;
  refit(run);
  EXPECT_EQ(run.controls.info, 10010);
  EXPECT_EQ(estimates(run), first_estimates);
  EXPECT_EQ(run.results.iterations(), 0);
  EXPECT_EQ(run.results.function_evaluations(), 0);
  EXPECT_EQ(run.results.jacobian_evaluations(), 0);
  EXPECT_EQ(run.results.estimated_parameters(), 0);
  for (int k = 1; k <= 70; ++k) EXPECT_EQ(run.results.initial_value(k), first_estimates[k - 1]);

  // The initial curve of a pass that starts from those estimates.
  FitTask at_estimates;
  for (int k = 1; k <= 70; ++k) at_estimates.run().parameters.value(k) = first_estimates[k - 1];
  run_fit(at_estimates.run());
  for (int i = 1; i <= run.data.n_data; ++i) {
    EXPECT_EQ(run.results.delta(i), 0.0);
    EXPECT_EQ(run.results.corrected_volume(i), run.data.vm[i - 1]);
    EXPECT_EQ(run.results.fitted_value(i), at_estimates.run().data.ec0[i - 1]) << i;
    EXPECT_EQ(run.results.epsilon(i), run.results.fitted_value(i) - run.data.em[i - 1]) << i;
  }
}

TEST(FitDriver, AGoodFitAfterAStoppedOneInTheSameProcessGivesTheGoodFitsResults) {
  FitTask fresh;
  run_fit(fresh.run());
  ASSERT_LT(fresh.run().controls.info, 10000);

  FitTask task;
  RunContext& run = task.run();
  const double c_co3 = run.parameters.value(model::slot::C_CO3);
  run.parameters.value(model::slot::C_CO3) = -0.001;
  run_fit(run);
  ASSERT_EQ(run.controls.info, 50005);

  // A refit from corrected values, then a repeat pass.
  run.parameters.value(model::slot::C_CO3) = c_co3;
  refit(run);
  EXPECT_EQ(run.controls.info, fresh.run().controls.info);
  EXPECT_EQ(estimates(run), estimates(fresh.run()));
  EXPECT_EQ(run.controls.work, fresh.run().controls.work);

  run.parameters.value(model::slot::C_CO3) = -0.001;
  run_fit(run);
  ASSERT_EQ(run.controls.info, 50005);
  run.parameters.value(model::slot::C_CO3) = c_co3;
  for (const FittedSlot& f : kFitted) run.parameters.value(f.slot) = f.start;
  run_fit(run);
  EXPECT_EQ(estimates(run), estimates(fresh.run()));
  EXPECT_EQ(run.controls.work, fresh.run().controls.work);
  EXPECT_EQ(run.data.ec0, fresh.run().data.ec0);
  EXPECT_EQ(task.message_lines().size(), 4u);  // one warning of two lines per stopped fit
}

TEST(FitDriver, EveryTaskGivesTheLibraryAllSlotsAndFitsEveryFlaggedOne) {
  // The library sees how many slots it got and how it took each flag in its
  // own record of the fixed parameters: 1 estimated, 0 fixed.  A negative
  // flag on a slot other than the first is estimated like 1, and the task
  // keeps its own flags.
  const odrpack::IworkPositions iw = odrpack::diwinf(1, 70, 1);
  for (const int n : {22, 69, 70, 101}) {
    SCOPED_TRACE(n);
    FitTask task;
    RunContext& run = task.run();
    task.keep_data(n);
    task.fit_electrode_and_first_acid_by_a_negative_flag();
    const std::vector<double> start = estimates(run);
    const std::vector<std::int32_t> flags(run.parameters.flags(), run.parameters.flags() + 70);
    run_fit(run);
    EXPECT_LT(run.controls.info, 10000);
    EXPECT_EQ(flags,
              std::vector<std::int32_t>(run.parameters.flags(), run.parameters.flags() + 70));
    EXPECT_EQ(run.results.estimated_parameters(), 4);
    EXPECT_EQ(run.results.rank_deficiency(), 0);
    for (int k = 1; k <= 70; ++k) {
      SCOPED_TRACE(k);
      const std::int32_t taken = run.controls.iwork[iw.ifix2i + k - 2];
      EXPECT_EQ(taken, flags[k - 1] != 0 ? 1 : 0);
      EXPECT_EQ(run.results.initial_value(k), start[k - 1]);
      if (flags[k - 1] != 0) {
        EXPECT_GT(run.results.standard_deviation(k), 0.0);
      } else {
        EXPECT_EQ(run.results.standard_deviation(k), 0.0);
        EXPECT_EQ(run.parameters.value(k), start[k - 1]);
      }
    }
  }
}

TEST(FitDriver, AnExactFirstVolumeKeepsTheOtherVolumeWeights) {
  // Datum 1 exact through a zero weight, as the reader stores a zero volume
  // uncertainty.  Its volume is held by IFIXX, so the fit must be the one
  // with any positive weight for it, and not the one with the library's
  // default weights that a zero first weight would call up.
  FitTask exact, weighted, defaults;
  for (FitTask* t : {&exact, &weighted, &defaults}) t->run().data.ifixx[0] = 0;
  exact.run().data.wd[0] = 0.0;
  weighted.run().data.wd[0] = 123.0;
  std::fill(defaults.run().data.wd.begin(), defaults.run().data.wd.end(), 1.0);
  for (FitTask* t : {&exact, &weighted, &defaults}) run_fit(t->run());
  ASSERT_LT(exact.run().controls.info, 10000);
  EXPECT_EQ(exact.run().data.wd[0], 0.0);
  EXPECT_EQ(exact.run().results.delta(1), 0.0);
  double apart_from_defaults = 0.0;
  for (const FittedSlot& f : kFitted) {
    SCOPED_TRACE(exact.run().parameters.name(f.slot));
    const double sd = weighted.run().results.standard_deviation(f.slot);
    EXPECT_NEAR(exact.run().parameters.value(f.slot), weighted.run().parameters.value(f.slot),
                1e-3 * sd);
    apart_from_defaults = std::max(
        apart_from_defaults,
        std::abs(exact.run().parameters.value(f.slot) - defaults.run().parameters.value(f.slot)) /
            sd);
  }
  EXPECT_GT(apart_from_defaults, 0.1);
  EXPECT_NEAR(exact.weighted_sum_of_squares(), weighted.weighted_sum_of_squares(),
              1e-6 * weighted.weighted_sum_of_squares());
}

// Each test of the report works in a folder of its own.
class RegressionReport : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("fit_report_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static std::string read(const fs::path& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
  }
  static std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  fs::path old_, dir_;
};

TEST_F(RegressionReport, HoldsTheLibrarysReportOfEveryFitInCallOrder) {
  FitTask task;
  RunContext& run = task.run();
  run.settings.write_regression_report = true;
  std::ofstream("quorim.odr") << "from an earlier run\n";
  std::string console = quorim::testing::console_output_of([&] {
    open_regression_report(run);
    run_fit(run);
    run.parameters.value(model::slot::C_CO3) = -1.0;  // a refit that stops
    refit(run);
    run.parameters.value(model::slot::C_CO3) = 0.002;
    refit(run);
    close_regression_report(run);
  });
  EXPECT_EQ(console, "");
  const std::string report = read("quorim.odr");
  EXPECT_EQ(report.find("from an earlier run"), std::string::npos);
  EXPECT_EQ(count(report, "*** FINAL SUMMARY FOR FIT BY METHOD OF ODR ***"), 2u);
  EXPECT_EQ(count(report, "VARIABLE ISTOP HAS BEEN RETURNED"), 1u);
  const auto first_final = report.find("FINAL SUMMARY");
  const auto stop = report.find("VARIABLE ISTOP HAS BEEN RETURNED");
  EXPECT_LT(first_final, stop);
  EXPECT_LT(stop, report.find("FINAL SUMMARY", first_final + 1));
  EXPECT_EQ(run.controls.lunrpt, 0);  // closed
}

TEST_F(RegressionReport, WithoutLineThirtyThreeNothingIsWrittenAnywhere) {
  FitTask task;
  RunContext& run = task.run();
  const std::string console = quorim::testing::console_output_of([&] {
    open_regression_report(run);
    run_fit(run);
    run.parameters.value(model::slot::pKw) = -1.0;
    refit(run);
    close_regression_report(run);
  });
  EXPECT_EQ(console, "");
  EXPECT_TRUE(fs::is_empty(dir_));
  EXPECT_EQ(task.message_lines().size(), 2u);  // only the warning of the stopped refit
}

// Files of this process and its children cannot grow past a few kilobytes,
// as on a full disk, while it lives.
class FileSizeLimit {
 public:
  FileSizeLimit() {
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit small = old_;
    small.rlim_cur = 2000;
    setrlimit(RLIMIT_FSIZE, &small);
    old_action_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_action_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*old_action_)(int) = SIG_DFL;
};

TEST_F(RegressionReport, AReportThatCannotBeWrittenIsNamedAndSwitchedOff) {
  for (bool at_open : {true, false}) {
    SCOPED_TRACE(at_open ? "cannot be created" : "cannot be written");
    fs::remove_all("quorim.odr");
    if (at_open) fs::create_directory("quorim.odr");
    FitTask task;
    RunContext& run = task.run();
    run.settings.write_regression_report = true;
    open_regression_report(run);
    {
      std::optional<FileSizeLimit> limit;
      if (!at_open) limit.emplace();
      run_fit(run);
      refit(run);
    }
    close_regression_report(run);
    EXPECT_THAT(task.message_lines(), ElementsAre(" Cannot write the file \"quorim.odr\"."));
    EXPECT_EQ(run.controls.lunerr, 0);
    EXPECT_LT(run.controls.info, 10000);  // the fits go on
  }
}

}  // namespace
}  // namespace quorim::run::fit_test
