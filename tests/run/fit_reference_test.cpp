// The program's fit against the same fit computed independently: the model
// in NumPy and scipy.odr with the same controls, run by Debian's Python.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/run/fit_task.h"

namespace quorim::run::fit_test {
namespace {

// One reference result. beta and sd hold all 70 slots in slot order, so slot k is at index k - 1;
// they sit beside the weighted sum of squares, the iteration count and the library's info code.
struct ReferenceFit {
  std::vector<double> beta, sd;
  double wss = 0.0;
  int niter = 0, info = 0;
};

// Writes the task into a directory named after the process id and runs the Python script on it. It
// then reads the output as words in a fixed order: 70 estimates, 70 standard deviations, the sum
// of squares, the iteration count and info. The directory is removed afterwards.
ReferenceFit fit_by_reference(const FitTask& task) {
  const fs::path dir = fs::temp_directory_path() / ("fit_reference_" + std::to_string(getpid()));
  fs::create_directories(dir);
  task.write_task(dir / "task.txt");
  const std::string command = "/usr/bin/python3.11 " QUORIM_SOURCE_DIR
                              "/tests/run/fit_reference.py " +
                              (dir / "task.txt").string() + " " + (dir / "out.txt").string();
  ReferenceFit fit;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
  // void. A failing script is reported and the output file is still read.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(dir / "out.txt");
  auto next_double = [&in] {
    std::string word;
    in >> word;
    // strtod also reads C hexadecimal floats, which stream extraction of a double does not.
    return std::strtod(word.c_str(), nullptr);
  };
  for (int k = 0; k < 70; ++k) fit.beta.push_back(next_double());
  for (int k = 0; k < 70; ++k) fit.sd.push_back(next_double());
  fit.wss = next_double();
  in >> fit.niter >> fit.info;
  fs::remove_all(dir);
  return fit;
}

struct ReferenceCase {
  const char* what;
  std::function<void(FitTask&)> set_up;
  // How many iterations the two fits may differ by.
  int iteration_tolerance;
};

TEST(FitReference, TheIndependentFitGivesTheSameEstimatesErrorsAndSumOfSquares) {
  const ReferenceCase cases[] = {
      {"three curves", [](FitTask&) {}, 1},
      // Fewer data than slots: all 70 reach the library all the same.
      {"22 data, a negative flag on +TH0",
       [](FitTask& t) {
         t.keep_data(22);
         t.fit_electrode_and_first_acid_by_a_negative_flag();
       },
       0},
  };
  for (const ReferenceCase& c : cases) {
    SCOPED_TRACE(c.what);
    FitTask task;
    c.set_up(task);
    const ReferenceFit reference = fit_by_reference(task);
    ASSERT_EQ(reference.beta.size(), 70u);
    // The reference must have stopped with a last info digit of 1 to 3, the library's convergence
    // codes; otherwise there is nothing to compare against.
    ASSERT_LE(reference.info % 10, 3);

    RunContext& run = task.run();
    run_fit(run);
    EXPECT_EQ(run.controls.info, reference.info);
    for (int k = 1; k <= 70; ++k) {
      SCOPED_TRACE(run.parameters.name(k));
      const double sd = run.results.standard_deviation(k);
      // Fitted slots must agree to 1% of their own standard deviation, for example within 5e-4
      // when sd is 0.05; the deviations themselves must agree to 0.1%. Fixed slots must come back
      // bit for bit from both programs.
      if (run.parameters.flag(k) != 0) {
        EXPECT_NEAR(run.parameters.value(k), reference.beta[k - 1], 0.01 * sd);
        EXPECT_NEAR(sd, reference.sd[k - 1], 1e-3 * sd);
      } else {
        EXPECT_EQ(run.parameters.value(k), reference.beta[k - 1]);
        EXPECT_EQ(sd, reference.sd[k - 1]);
      }
    }
    EXPECT_NEAR(task.weighted_sum_of_squares(), reference.wss, 1e-6 * reference.wss);
    // The first case allows one iteration of difference; the case with 22 data must match exactly.
    EXPECT_LE(std::abs(run.results.iterations() - reference.niter), c.iteration_tolerance);
    // Printed even on success, so drift between the two fits shows in the log.
    std::printf("wss %.12g vs %.12g; niter %d vs %d\n", task.weighted_sum_of_squares(),
                reference.wss, run.results.iterations(), reference.niter);
  }
}

}  // namespace
}  // namespace quorim::run::fit_test
