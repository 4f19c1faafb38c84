// Batch runs under a umask that takes the owner's write access, and runs
// ended by a signal while a result file, a stream file or the fit's folder
// is being made or written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "program_runner.h"
#include "tests/machine_needs.h"

namespace quorim::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kResultExtensions[] = {".res", ".crv", ".phv", ".cin"};

struct UmaskCase {
  const char* umask;
  fs::perms result_mode;
};

// With the regression report on, so that the library's own files in the
// fit's folder are made under the umask too.
TEST(Umask, AnyUmaskThatLetsTheOwnerWriteTheFolderGivesTheResultsAndTheReport) {
  REQUIRE_OR_SKIP(geteuid() == 0, "the run is made as another user, which needs root");
  const std::string task = strong_acid_task(50);
  const std::string settings = settings_with_line(33, "T / report");
  std::string normal_report;
  {
    TempDir dir;
    dir.write("task.tid", task);
    dir.write("quorim.cfg", settings);
    ASSERT_EQ(run_program("quorimc", {"task", "-"}, dir.path()).exit_status, 0);
    normal_report = dir.read("quorim.odr");
    ASSERT_NE(normal_report.find("FINAL SUMMARY"), std::string::npos) << normal_report;
  }
  const UmaskCase cases[] = {
      {"0222", fs::perms(0444)}, {"0277", fs::perms(0400)}, {"0777", fs::perms(0)}};
  for (const UmaskCase& c : cases) {
    SCOPED_TRACE(c.umask);
    TempDir dir;
    dir.write("task.tid", task);
    dir.write("quorim.cfg", settings);
    fs::create_directory(dir.path() / "tmp");
    for (const fs::path& p : {dir.path(), dir.path() / "tmp"}) {
      fs::permissions(p, fs::perms::all);
    }
    const std::string command =
        "cd '" + dir.path().string() + "' && env -u DISPLAY TMPDIR='" +
        (dir.path() / "tmp").string() +
        "' setpriv --reuid=65534 --regid=65534 --clear-groups sh -c 'umask " + c.umask +
        " && exec \"$0\" task - >out.txt 2>&1' '" + program_path("quorimc").string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    const std::string out = dir.read("out.txt");
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_EQ(out.find("could not"), std::string::npos) << out;
    EXPECT_EQ(out.find("Cannot write"), std::string::npos) << out;
    ASSERT_TRUE(dir.exists("task.res"));
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("task.", 0) != 0 || name == "task.tid") continue;
      SCOPED_TRACE(name);
      EXPECT_EQ(entry.status().permissions(), c.result_mode);
      EXPECT_GT(entry.file_size(), 0u);
    }
    EXPECT_EQ(fs::status(dir.path() / "quorim.odr").permissions(), c.result_mode);
    const std::string report = dir.read("quorim.odr");
    EXPECT_TRUE(report == normal_report) << "quorim.odr: " << report.size() << " bytes, "
                                         << normal_report.size() << " in a normal run";
    EXPECT_TRUE(fs::is_empty(dir.path() / "tmp"));
  }
}

// A console that goes away after the first line (`quorimc TASK - | head -1`,
// with the shell's pipefail giving quorimc's status): the run goes on to the
// same result files as a run whose console stays, and ends normally.
TEST(Signals, AConsoleThatClosesEarlyLosesNoResultFile) {
  const fs::path example = fs::path(QUORIM_SOURCE_DIR) / "examples" / "sample_readings.tid";
  TempDir normal, piped;
  for (const TempDir* dir : {&normal, &piped}) {
    fs::copy_file(example, dir->path() / "sample_readings.tid");
  }
  ASSERT_EQ(run_program("quorimc", {"sample_readings", "-"}, normal.path()).exit_status, 0);
  const TempDir capture;
  RunOptions options;
  options.capture_dir = capture.path();
  options.wrapper = {"/bin/bash", "-c", "set -o pipefail; \"$0\" \"$@\" | head -1"};
  const ProgramRun run = run_program("quorimc", {"sample_readings", "-"}, piped.path(), options);
  EXPECT_EQ(run.exit_status, 0) << run.end_signal << "\n" << run.err;
  EXPECT_EQ(run.out, " Quorim v1.32a-20070323\n");
  for (const char* extension : kResultExtensions) {
    const std::string name = std::string("sample_readings") + extension;
    SCOPED_TRACE(name);
    ASSERT_TRUE(piped.exists(name));
    EXPECT_TRUE(piped.read(name) == normal.read(name));
  }
}

// The name of the next hidden file created in the watched folder, or "".
std::string next_hidden_file(int watch) {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t length = read(watch, buffer, sizeof buffer);
    if (length <= 0) return "";
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && event->name[0] == '.') return event->name;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

constexpr const char* kEarlierResults = "results of an earlier run\n";

TEST(Signals, ARunEndedWhileItWritesAResultFileLeavesNoTemporaryFile) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    dir.write("big.tid", strong_acid_task(9999));
    for (const char* extension : kResultExtensions) {
      dir.write(std::string("big") + extension, kEarlierResults);
    }
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_CREATE), 0);
    const TempDir capture;
    RunOptions options;
    options.capture_dir = capture.path();
    RunningProgram program("quorimc", {"big", "-"}, dir.path(), options);
    // Stopped at the first temporary result file that still exists when the
    // program has stopped; the signal arrives when it goes on.
    std::string temporary;
    for (std::string name; temporary.empty() && !(name = next_hidden_file(watch)).empty();) {
      ASSERT_EQ(kill(program.pid(), SIGSTOP), 0);
      if (dir.exists(name)) {
        temporary = name;
      } else {
        ASSERT_EQ(kill(program.pid(), SIGCONT), 0);
      }
    }
    close(watch);
    ASSERT_FALSE(temporary.empty());
    ASSERT_EQ(kill(program.pid(), sig), 0);
    ASSERT_EQ(kill(program.pid(), SIGCONT), 0);
    const ProgramRun run = program.wait();
    EXPECT_EQ(run.end_signal, sig);
    EXPECT_FALSE(dir.exists(temporary)) << temporary;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
    // ".big.cin.<suffix>" is on its way to "big.cin", which is as it was.
    const std::string target = temporary.substr(1, temporary.rfind('.') - 1);
    EXPECT_EQ(dir.read(target), kEarlierResults) << target;
  }
}

constexpr const char* kTracedCalls = "trace=openat,fchmod,chmod,rename,mkdir";

// The number that strace's "when" gives the first call of `call` at or after
// the first line of the trace that names `needle`, counting that program's
// calls of `call` from its start; 0 when there is none.
int call_number(const std::string& trace, const std::string& needle, const std::string& call) {
  std::istringstream lines(trace);
  int count = 0;
  bool named = false;
  for (std::string line; std::getline(lines, line);) {
    const bool is_call = line.rfind(call + "(", 0) == 0;
    if (is_call) ++count;
    named = named || line.find(needle) != std::string::npos;
    if (named && is_call) return count;
  }
  return 0;
}

struct MakingCase {
  const char* what;
  const char* program;
  bool report;         // settings line 33
  const char* needle;  // in the first call that makes it
  std::vector<std::string> calls;
};

// SIGTERM at each system call that makes a stream file (the new file beside
// the name, its mode, its rename over the name) or the fit's folder under
// TMPDIR (the folder, its mode): the run ends by the signal and leaves no
// temporary file in the folder and nothing in TMPDIR.
TEST(Signals, ARunEndedWhileItMakesAStreamFileOrTheFitsFolderLeavesNothing) {
  REQUIRE_OR_SKIP(access(kStrace, X_OK) == 0, "strace is not installed");
  const MakingCase cases[] = {
      {"the report", "quorimc", true, "\".quorim.odr.", {"openat", "fchmod", "rename"}},
      {"the message file", "quorimw", false, "\".quorim.msg.", {"openat", "fchmod", "rename"}},
      {"the fit's folder", "quorimc", false, "/quorim-odr-", {"mkdir", "chmod"}},
  };
  const std::string task = strong_acid_task(50);
  const std::string settings = settings_with_line(33, "T / report");
  // A traced run of the case in fresh folders, with strace's `injection` (none
  // when empty); what it traced is left in `trace`.
  const auto traced_run = [&](const MakingCase& c, const std::string& injection, const TempDir& dir,
                              const TempDir& tmp, const TempDir& capture) {
    dir.write("t.tid", task);
    if (c.report) dir.write("quorim.cfg", settings);
    RunOptions options;
    options.capture_dir = capture.path();
    options.environment = traced_environment(tmp.path());
    options.wrapper = {kStrace, "-o", (capture.path() / "trace").string(), "-e", kTracedCalls};
    if (!injection.empty()) options.wrapper.insert(options.wrapper.end(), {"-e", injection});
    return run_program(c.program, {"t", "-"}, dir.path(), options);
  };
  for (const MakingCase& c : cases) {
    // Where the calls stand in a run that goes to its end.
    std::string trace;
    {
      TempDir dir, tmp, capture;
      const ProgramRun run = traced_run(c, "", dir, tmp, capture);
      ASSERT_EQ(run.exit_status, 0) << c.what << "\n" << run.out << run.err;
      trace = capture.read("trace");
    }
    for (const std::string& call : c.calls) {
      const std::string what = std::string(c.what) + ", SIGTERM at " + call;
      const int when = call_number(trace, c.needle, call);
      ASSERT_GT(when, 0) << what << "\n" << trace;
      TempDir dir, tmp, capture;
      const ProgramRun run = traced_run(
          c, "inject=" + call + ":signal=SIGTERM:when=" + std::to_string(when), dir, tmp, capture);
      EXPECT_EQ(run.end_signal, SIGTERM) << what << "\n" << run.out << run.err;
      EXPECT_NE(capture.read("trace").find("--- SIGTERM"), std::string::npos) << what;
      for (const auto& entry : fs::directory_iterator(dir.path())) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << what << ": " << entry.path();
      }
      EXPECT_TRUE(fs::is_empty(tmp.path())) << what;
    }
  }
}

}  // namespace
}  // namespace quorim::testing
