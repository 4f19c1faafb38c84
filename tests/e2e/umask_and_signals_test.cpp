// Batch runs under a umask that takes the owner's write access, and runs
// ended by a signal while a result file is being written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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

TEST(Umask, AnyUmaskThatLetsTheOwnerWriteTheFolderGivesTheResults) {
  REQUIRE_OR_SKIP(geteuid() == 0, "the run is made as another user, which needs root");
  const UmaskCase cases[] = {{"0222", fs::perms(0444)}, {"0277", fs::perms(0400)}};
  for (const UmaskCase& c : cases) {
    SCOPED_TRACE(c.umask);
    TempDir dir;
    dir.write("task.tid", strong_acid_task(50));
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
    ASSERT_TRUE(dir.exists("task.res"));
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("task.", 0) != 0 || name == "task.tid") continue;
      SCOPED_TRACE(name);
      EXPECT_EQ(entry.status().permissions(), c.result_mode);
      EXPECT_GT(entry.file_size(), 0u);
    }
    EXPECT_TRUE(fs::is_empty(dir.path() / "tmp"));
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

}  // namespace
}  // namespace quorim::testing
