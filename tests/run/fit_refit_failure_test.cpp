// A refit from the plot window that cannot be carried out ends the run
// through its error path, as the first fit of a pass does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run/calibration_run.h"
#include "run/fit_driver.h"
#include "run/run_context.h"
#include "tests/kit/scratch_directory.h"

namespace quorim::run {
namespace {

namespace fs = std::filesystem;

// Reads the whole file into one string.
std::string read(const fs::path& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// The plot window's Calculate command, at a moment when no temporary folder
// can be made.
class RefitWithoutTemporaryFolder : public WindowPhases {
 public:
  void hide_dialog_menus() override {}
  void show_parameter_dialog(RunContext&) override {}
  void show_fitting_window(RunContext&) override {}
  // Counts its calls and points TMPDIR at a folder that does not exist, so the refit cannot make
  // its temporary folder. refit is expected not to come back here; reaching the next line is
  // itself a failure.
  void plot_and_command_loop(RunContext& run) override {
    ++plots;
    const std::string tmpdir = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", "/nonexistent", 1);
    // Holds a reference to tmpdir, which is declared earlier and so outlives it. Its destructor
    // puts TMPDIR back when the scope is left, also by an exception. An empty saved value unsets
    // the variable.
    struct Restore {
      const std::string& value;
      ~Restore() {
        if (value.empty()) {
          unsetenv("TMPDIR");
        } else {
          setenv("TMPDIR", value.c_str(), 1);
        }
      }
    } restore{tmpdir};
    refit(run);
    ADD_FAILURE() << "the refit was carried out";
  }
  int plots = 0;
};

class FitFailureRun : public kit::testing::ScratchDirectoryTest {
 protected:
  FitFailureRun() : ScratchDirectoryTest("fit_failure_run_") {}
};

// Checks that a failed refit leaves the earlier results file as it was and creates no curve,
// modified-input or pH-value file. The error must be the next-to-last message, followed by the
// closing line.
TEST_F(FitFailureRun, ARefitThatCannotBeCarriedOutWritesNoResultFile) {
  fs::copy_file(fs::path(QUORIM_SOURCE_DIR) / "examples" / "hcl_naoh.tid", "task.tid");
  std::ofstream("task.res") << "results of an earlier run\n";
  TaskFiles files;
  files.task_name = textio::TextField("task");
  files.run_mode = textio::TextField("-x");  // no dialogs, the plot window
  files.derive_names();
  RefitWithoutTemporaryFolder windows;
  RunOutcome outcome = RunOutcome::finished;
  {
    textio::MessageStream messages = textio::MessageStream::file("messages");
    outcome = calibration_run(files, WindowGeometry{}, messages, &windows);
  }
  EXPECT_EQ(outcome, RunOutcome::failed);
  // Exactly one call: the run reached the plot window once and did not come back to it after the
  // failed refit.
  EXPECT_EQ(windows.plots, 1);
  std::vector<std::string> lines;
  std::istringstream text(read("messages"));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], " The fit could not be carried out: no temporary directory.");
  EXPECT_NE(lines.back().find(": Task has been finished."), std::string::npos) << lines.back();
  EXPECT_EQ(read("task.res"), "results of an earlier run\n");
  for (const char* name : {"task.crv", "task.cin", "task.phv"}) EXPECT_FALSE(fs::exists(name));
}

}  // namespace
}  // namespace quorim::run
