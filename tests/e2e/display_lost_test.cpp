// Interactive runs whose X server goes away while a window of theirs is
// shown: each runs on an X server of its own, which the test ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "program_runner.h"
#include "tests/machine_needs.h"

namespace quorim::testing {
namespace {

namespace fs = std::filesystem;

// An Xvfb on a display number that it chooses itself; ended by `end` or the
// destructor.
class PrivateXServer {
 public:
  PrivateXServer() {
    int ready[2];
    if (access("/usr/bin/Xvfb", X_OK) != 0 || pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      const std::string fd = std::to_string(ready[1]);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
            "1280x1024x24", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    // The server writes its display number and a line end when it accepts
    // clients; it ends when the line end cannot be written.
    std::string number;
    char ch = 0;
    while (pid_ > 0 && read(ready[0], &ch, 1) == 1 && ch != '\n') number += ch;
    close(ready[0]);
    if (ch == '\n' && !number.empty()) display_ = ":" + number;
  }
  ~PrivateXServer() { end(); }
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  const std::string& display() const { return display_; }  // empty when none started

  void end() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Whether a visible window whose title matches shows on the display within
// a minute.
bool window_shown(const std::string& display, const std::string& title) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  const std::string command = "DISPLAY=" + display +
                              " timeout 10 xdotool search --onlyvisible --name '" + title +
                              "' >/dev/null 2>&1";
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::system(command.c_str()) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

struct LostCase {
  const char* what;
  std::vector<std::string> args;
  const char* title;  // of the window shown when the server ends
  bool fitted;        // the run has a fit whose results are not written
};

// One message line says that the display is gone; a run that has fitted
// writes its result files as the plot window's close box would; the exit
// status is 1 either way.
TEST(DisplayLost, TheRunSaysSoAndKeepsTheResultsOfItsFit) {
  const LostCase cases[] = {
      {"the plot window", {"hcl_naoh", ":"}, "use keyboard or mouse button", true},
      {"the task selection", {"hcl_naoh"}, "^Quorim v1.32a-20070323$", false},
  };
  for (const LostCase& c : cases) {
    SCOPED_TRACE(c.what);
    PrivateXServer server;
    REQUIRE_OR_SKIP(!server.display().empty(), "Xvfb cannot be started");
    TempDir dir;
    fs::copy_file(fs::path(QUORIM_SOURCE_DIR) / "examples" / "hcl_naoh.tid",
                  dir.path() / "hcl_naoh.tid");
    RunOptions options;
    options.keep_display = true;
    options.environment = {{"DISPLAY", server.display()}};
    RunningProgram program("quorimc", c.args, dir.path(), options);
    const bool shown = window_shown(server.display(), c.title);
    server.end();
    const ProgramRun run = program.wait();
    ASSERT_TRUE(shown) << run.out << run.err;
    EXPECT_EQ(run.exit_status, 1) << run.out << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    const std::size_t expected = c.fitted ? 7u : 2u;
    ASSERT_EQ(lines.size(), expected) << run.out << run.err;
    EXPECT_EQ(lines[0], " Quorim v1.32a-20070323");
    EXPECT_EQ(lines[c.fitted ? 4 : 1], " The connection to the display was lost.");
    for (const char* name : {"hcl_naoh.res", "hcl_naoh.crv", "hcl_naoh.cin"}) {
      EXPECT_EQ(dir.exists(name), c.fitted) << name;
    }
    if (!c.fitted) continue;
    EXPECT_TRUE(is_progress_line(lines[3], ": Creating plot ...")) << lines[3];
    EXPECT_TRUE(is_progress_line(lines[5], ": Writing the results ...")) << lines[5];
    EXPECT_TRUE(is_progress_line(lines[6], ": Task has been finished.")) << lines[6];
    EXPECT_NE(dir.read("hcl_naoh.res").find("pKw"), std::string::npos);
  }
}

}  // namespace
}  // namespace quorim::testing
