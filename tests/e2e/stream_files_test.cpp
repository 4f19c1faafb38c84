// The files a run writes while it goes on, the regression report
// "quorim.odr" and the message file "quorim.msg", are made as new files: a
// link at the name is replaced and never written through, a FIFO is never
// opened, and a report that the fit library could not write whole (a full
// TMPDIR) is said to be so.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "program_runner.h"
#include "small_disk.h"

namespace quorim::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCannotWriteReport = " Cannot write the file \"quorim.odr\".";

std::string example_task() {
  TempDir source;
  fs::copy_file(fs::path(QUORIM_SOURCE_DIR) / "examples" / "hcl_naoh.tid", source.path() / "t.tid");
  return source.read("t.tid");
}

// Settings with the regression report switched on (line 33).
std::string settings_with_report() { return settings_with_line(33, "T / report"); }

// Runs the program and kills it when it has not ended after a minute, so
// that a program waiting on a FIFO fails the test instead of hanging it.
ProgramRun run_with_deadline(const std::string& name, const std::vector<std::string>& args,
                             const fs::path& dir, const RunOptions& options = {}) {
  RunningProgram program(name, args, dir, options);
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!ended.wait_for(lock, std::chrono::seconds(60), [&] { return done; })) {
      kill(program.pid(), SIGKILL);
    }
  });
  ProgramRun run = program.wait();
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  ended.notify_one();
  watchdog.join();
  return run;
}

bool fifo_at(const fs::path& path) { return fs::is_fifo(fs::symlink_status(path)); }

struct LinkCase {
  const char* what;
  std::function<void(const fs::path& name)> make;  // what stands at the name
  bool refused;                                    // a FIFO is not replaced
};

const std::vector<LinkCase> kLinkCases = {
    {"a symbolic link to the task input",
     [](const fs::path& name) { fs::create_symlink("t.tid", name); }, false},
    {"a hard link to the task input",
     [](const fs::path& name) { fs::create_hard_link(name.parent_path() / "t.tid", name); }, false},
    {"a FIFO beside the task input",
     [](const fs::path& name) { ASSERT_EQ(mkfifo(name.c_str(), 0644), 0); }, true},
};

// The task input stays byte for byte, the program ends by itself, and the
// run is done with all its result files.
void expect_task_input_and_run_intact(const TempDir& dir, const std::string& task,
                                      const ProgramRun& run, const char* what) {
  EXPECT_EQ(run.end_signal, 0) << what << ": the program hung";
  EXPECT_EQ(run.exit_status, 0) << what << "\n" << run.out << run.err;
  EXPECT_TRUE(dir.read("t.tid") == task) << what << ": the task input changed";
  EXPECT_EQ(fs::hard_link_count(dir.path() / "t.tid"), 1u) << what;
  for (const char* result : {"t.res", "t.crv", "t.cin"}) {
    EXPECT_TRUE(dir.exists(result)) << what << ": " << result;
  }
}

TEST(StreamFiles, RegressionReportReplacesALinkAndRefusesAFifo) {
  const std::string task = example_task();
  for (const LinkCase& c : kLinkCases) {
    TempDir dir;
    dir.write("t.tid", task);
    dir.write("quorim.cfg", settings_with_report());
    c.make(dir.path() / "quorim.odr");
    const ProgramRun run = run_with_deadline("quorimc", {"t", "-"}, dir.path());
    expect_task_input_and_run_intact(dir, task, run, c.what);
    const std::vector<std::string> lines = lines_of(run.out);
    const bool said = std::find(lines.begin(), lines.end(), kCannotWriteReport) != lines.end();
    EXPECT_EQ(said, c.refused) << c.what << "\n" << run.out;
    if (c.refused) {
      EXPECT_TRUE(fifo_at(dir.path() / "quorim.odr")) << c.what;
    } else {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() / "quorim.odr"))) << c.what;
      EXPECT_NE(dir.read("quorim.odr").find("ODRPACK VERSION 2.01"), std::string::npos) << c.what;
    }
  }
}

TEST(StreamFiles, MessageFileReplacesALinkAndIsDroppedForAFifo) {
  const std::string task = example_task();
  for (const LinkCase& c : kLinkCases) {
    TempDir dir;
    dir.write("t.tid", task);
    c.make(dir.path() / "quorim.msg");
    const ProgramRun run = run_with_deadline("quorimw", {"t", "-"}, dir.path());
    expect_task_input_and_run_intact(dir, task, run, c.what);
    EXPECT_EQ(run.out, "") << c.what;
    if (c.refused) {
      EXPECT_TRUE(fifo_at(dir.path() / "quorim.msg")) << c.what;
    } else {
      const std::vector<std::string> lines = lines_of(dir.read("quorim.msg"));
      EXPECT_EQ(lines.size(), 5u) << c.what;
      if (lines.size() != 5u) continue;
      EXPECT_EQ(lines[0], " Quorim v1.32a-20070323") << c.what;
      EXPECT_TRUE(is_progress_line(lines[4], ": Task has been finished.")) << c.what;
    }
  }
}

// A standard descriptor that is closed when the program starts is opened on
// /dev/null first: the report never takes its number, so no message line
// and no warning of the run lands in it, and it is the report of a run with
// all three open.
TEST(StreamFiles, ClosedStandardDescriptorsLeaveTheReportToTheFit) {
  struct ClosedCase {
    const char* program;
    std::vector<int> closed;
  };
  const std::string task = example_task();
  TempDir reference;
  reference.write("t.tid", task);
  reference.write("quorim.cfg", settings_with_report());
  ASSERT_EQ(run_with_deadline("quorimc", {"t", "-"}, reference.path()).exit_status, 0);
  const std::string report = reference.read("quorim.odr");
  ASSERT_NE(report.find("FINAL SUMMARY"), std::string::npos);
  for (const ClosedCase& c : {ClosedCase{"quorimc", {1}}, ClosedCase{"quorimc", {0, 1, 2}},
                              ClosedCase{"quorimw", {0, 1, 2}}}) {
    const std::string what =
        std::string(c.program) + " with " + std::to_string(c.closed.size()) + " descriptors closed";
    TempDir dir;
    dir.write("t.tid", task);
    dir.write("quorim.cfg", settings_with_report());
    RunOptions options;
    options.closed_descriptors = c.closed;
    const ProgramRun run = run_with_deadline(c.program, {"t", "-"}, dir.path(), options);
    EXPECT_EQ(run.exit_status, 0) << what;
    EXPECT_TRUE(dir.read("quorim.odr") == report) << what << ":\n"
                                                  << dir.read("quorim.odr").substr(0, 300);
    if (std::string(c.program) == "quorimw") {
      const std::vector<std::string> lines = lines_of(dir.read("quorim.msg"));
      ASSERT_EQ(lines.size(), 5u) << what;
      EXPECT_TRUE(is_progress_line(lines[4], ": Task has been finished.")) << what;
    }
  }
}

// A TMPDIR on a small tmpfs, filled up to a given room.
using SmallTmpdirTest = SmallDiskTest;

// The library writes its report files in the fit's folder under TMPDIR and
// drops silently what does not fit: an empty or a cut report gets the
// message line once and the run goes on without the report; with room for
// the whole report (55 KiB for this task) nothing is said.
TEST_F(SmallTmpdirTest, AReportThatCannotBeWrittenWholeIsSaidToBeSo) {
  struct RoomCase {
    long room;
    bool cut;
  };
  const std::string task = example_task();
  for (const RoomCase c : {RoomCase{0, true}, RoomCase{20 * 1024, true}, RoomCase{-1, false}}) {
    if (c.room >= 0) {
      fill_leaving(c.room);
    } else {
      fs::remove(disk_ / "filler");
    }
    TempDir dir;
    dir.write("t.tid", task);
    dir.write("quorim.cfg", settings_with_report());
    RunOptions options;
    options.environment = {{"TMPDIR", disk_.string()}};
    const ProgramRun run = run_with_deadline("quorimc", {"t", "-"}, dir.path(), options);
    EXPECT_EQ(run.exit_status, 0) << "room " << c.room << "\n" << run.out << run.err;
    EXPECT_TRUE(dir.exists("t.res")) << "room " << c.room;
    const std::vector<std::string> lines = lines_of(run.out);
    if (c.cut) {
      EXPECT_EQ(lines.size(), 6u) << "room " << c.room << "\n" << run.out;
      if (lines.size() != 6u) continue;
      EXPECT_TRUE(is_progress_line(lines[2], ": Starting the computation ...")) << lines[2];
      EXPECT_EQ(lines[3], kCannotWriteReport) << "room " << c.room;
      EXPECT_TRUE(is_progress_line(lines[4], ": Writing the results ...")) << lines[4];
    } else {
      EXPECT_EQ(lines.size(), 5u) << run.out;
      const std::string report = dir.read("quorim.odr");
      EXPECT_NE(report.find("FINAL SUMMARY"), std::string::npos) << report.size();
    }
  }
}

}  // namespace
}  // namespace quorim::testing
