// Batch runs whose fit cannot be carried out, and runs ended by a signal
// during the fit: the fit process never outlives the program, and its
// temporary folder goes with the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "program_runner.h"

namespace quorim::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kEarlierResults = "results of an earlier run\n";

// The children of a process, from /proc.
std::vector<pid_t> children_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> children;
  for (pid_t child; in >> child;) children.push_back(child);
  return children;
}

// Whether a process exists and has not ended (a zombie has ended).
bool alive(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  const auto after_name = stat.rfind(')');
  return after_name != std::string::npos && after_name + 2 < stat.size() &&
         stat[after_name + 2] != 'Z';
}

// A task folder with a results file of an earlier run and a private TMPDIR.
class FitProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("long.tid", strong_acid_task(5000));
    dir_.write("long.res", kEarlierResults);
    fs::create_directory(tmp());
  }
  fs::path tmp() const { return dir_.path() / "tmp"; }
  RunningProgram start(const std::string& tmpdir) {
    RunOptions options;
    options.environment = {{"TMPDIR", tmpdir}};
    return RunningProgram("quorimc", {"long", "-"}, dir_.path(), options);
  }
  // The fit process of a running program, a while after it started.
  static pid_t fit_process_of(pid_t program) {
    for (auto give_up = std::chrono::steady_clock::now() + 60s;
         std::chrono::steady_clock::now() < give_up; std::this_thread::sleep_for(1ms)) {
      const std::vector<pid_t> children = children_of(program);
      if (!children.empty()) {
        std::this_thread::sleep_for(50ms);
        return children.front();
      }
    }
    ADD_FAILURE() << "no fit process appeared";
    return -1;
  }
  void expect_failed_run(const ProgramRun& run, const std::string& reason) const {
    EXPECT_EQ(run.exit_status, 1);
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_GE(lines.size(), 3u) << run.out;
    EXPECT_TRUE(is_progress_line(lines[lines.size() - 3], ": Starting the computation ..."));
    EXPECT_EQ(lines[lines.size() - 2], " The fit could not be carried out: " + reason + ".");
    EXPECT_TRUE(is_progress_line(lines.back(), ": Task has been finished."));
    EXPECT_EQ(dir_.read("long.res"), kEarlierResults);
    for (const char* name : {"long.crv", "long.cin", "long.phv"}) EXPECT_FALSE(dir_.exists(name));
  }

  TempDir dir_;
};

TEST_F(FitProcess, WithoutATemporaryDirectoryTheFitCannotBeCarriedOut) {
  for (const char* tmpdir : {"/nonexistent", "/proc"}) {
    SCOPED_TRACE(tmpdir);
    expect_failed_run(start(tmpdir).wait(), "no temporary directory");
  }
}

TEST_F(FitProcess, AFitProcessKilledMidFitEndsTheRunThroughItsErrorPath) {
  RunningProgram program = start(tmp().string());
  const pid_t fit = fit_process_of(program.pid());
  ASSERT_GT(fit, 0);
  ASSERT_EQ(kill(fit, SIGKILL), 0) << "the fit ended before it could be killed";
  expect_failed_run(program.wait(), "the fit process was killed by signal 9");
  EXPECT_TRUE(fs::is_empty(tmp()));
}

TEST_F(FitProcess, ASignalToTheProgramEndsItsFitProcessAndRemovesTheTemporaryFolder) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(sig);
    RunningProgram program = start(tmp().string());
    const pid_t fit = fit_process_of(program.pid());
    ASSERT_GT(fit, 0);
    ASSERT_FALSE(fs::is_empty(tmp()));
    ASSERT_EQ(kill(program.pid(), sig), 0);
    const ProgramRun run = program.wait();
    EXPECT_EQ(run.end_signal, sig);
    EXPECT_EQ(dir_.read("long.res"), kEarlierResults);
    if (sig == SIGKILL) {
      // Nothing can run in a killed process: the fit process is ended by the
      // system, and the folder stays.
      auto give_up = std::chrono::steady_clock::now() + 5s;
      while (alive(fit) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(10ms);
      }
      EXPECT_FALSE(alive(fit));
      fs::remove_all(tmp());
      fs::create_directory(tmp());
    } else {
      EXPECT_FALSE(alive(fit));
      EXPECT_TRUE(fs::is_empty(tmp()));
    }
  }
}

}  // namespace
}  // namespace quorim::testing
