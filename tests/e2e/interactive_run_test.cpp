// An interactive run on a real X server: the fitting window, the plot window
// with its command loop driven by xdotool, and a plot file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "program_runner.h"

namespace quorim::testing {
namespace {

namespace fs = std::filesystem;

// Window tests of parallel test processes share one display: hold its lock.
bool display_locked() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return false;
  if (std::system("xdpyinfo >/dev/null 2>&1") != 0) return false;
  if (!std::getenv("QUORIM_X_LOCK_HELD")) {
    std::string name = std::string("/tmp/quorim-x-display") + display + ".lock";
    std::replace(name.begin() + 5, name.end(), ':', '-');
    const int fd = open(name.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) flock(fd, LOCK_EX);  // released when the process ends
    setenv("QUORIM_X_LOCK_HELD", "1", 1);
  }
  return true;
}

void xdotool(const std::string& arguments) {
  std::system(("timeout 60 xdotool " + arguments + " >/dev/null 2>&1").c_str());
}

TEST(InteractiveRun, PlotWindowSkipsRefitsAndWritesAPlotFile) {
  if (!display_locked()) GTEST_SKIP() << "no X display (DISPLAY unset or unreachable)";
  TempDir dir;
  fs::copy_file(fs::path(QUORIM_SOURCE_DIR) / "examples" / "acetic_acid.tid",
                dir.path() / "acetic_acid.tid");
  // The keys: three more data skipped at the start of curve 1, Calculate,
  // then the PNG file, which ends the interactive phase.
  std::thread driver([] {
    xdotool(
        "search --sync --onlyvisible --name 'use keyboard or mouse button' mousemove --window %1 "
        "300 300");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    xdotool("type --delay 50 -- -s3");
    xdotool("key Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xdotool("type c");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xdotool("type n");
  });
  const ProgramRun run = run_program("quorimc", {"acetic_acid", ":"}, dir.path(), true);
  driver.join();
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
  const auto lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), 6u) << run.out;
  EXPECT_TRUE(is_progress_line(lines[3], ": Creating plot ...")) << lines[3];
  EXPECT_TRUE(is_progress_line(lines[4], ": Writing the results ...")) << lines[4];
  EXPECT_TRUE(dir.exists("acetic_acid.png"));
  EXPECT_TRUE(dir.exists("acetic_acid.res"));
  // The skipped data carry their weights times 1e-20 in the modified input,
  // and the results count them as omitted at the start of curve 1.
  const std::string cin = dir.read("acetic_acid.cin");
  std::size_t skipped = 0;
  for (std::size_t at = 0; (at = cin.find("1.0E-20", at)) != std::string::npos; ++at) ++skipped;
  EXPECT_EQ(skipped, 3u);
  EXPECT_NE(dir.read("acetic_acid.res").find("),  3/  0 omitted data from start/end."),
            std::string::npos)
      << dir.read("acetic_acid.res");
}

// The id of a visible window whose title matches and that is not `other`,
// waiting up to a minute for one; empty when none came.
std::string new_window(const std::string& title, const std::string& other = "") {
  for (int tries = 0; tries < 600; ++tries) {
    FILE* pipe =
        popen(("xdotool search --onlyvisible --name '" + title + "' 2>/dev/null").c_str(), "r");
    char line[64];
    std::string found;
    while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
      std::string id(line);
      while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
      if (!id.empty() && id != other) found = id;
    }
    if (pipe != nullptr) pclose(pipe);
    if (!found.empty()) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return "";
}

// The settings file with the dialogs at the top left corner of the screen (so
// that their widgets stand at known places) and the repeat of the run.
std::string settings_with_fixed_dialogs() {
  std::string cfg;
  for (int n = 1; n <= 40; ++n) {
    cfg += n == 35 ? "T / repeat\n" : n == 37 ? "0 0 636 460 / dialogs\n" : "/\n";
  }
  return cfg;
}

TEST(InteractiveRun, DialogsChooseTheTaskAndTheFittedParametersAndTheRunRepeats) {
  if (!display_locked()) GTEST_SKIP() << "no X display (DISPLAY unset or unreachable)";
  TempDir dir;
  fs::copy_file(fs::path(QUORIM_SOURCE_DIR) / "examples" / "phosphoric_acid.tid",
                dir.path() / "phosphoric_acid.tid");
  dir.write("quorim.cfg", settings_with_fixed_dialogs());
  std::thread driver([] {
    const std::string title = "^Quorim v1.32a-20070323$";
    // Task selection: the focus is on OK.
    const std::string task_window = new_window(title);
    xdotool("mousemove 300 200");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xdotool("key Return");
    // Parameter dialog: select ln10RTzF (third item), switch it to fitted, OK.
    const std::string dialog = new_window(title, task_window);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    xdotool("mousemove 160 104 click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xdotool("mousemove 20 302 click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xdotool("mousemove 34 24 click 1");
    // Plot window: save&Quit.
    new_window("use keyboard or mouse button");
    xdotool(
        "search --onlyvisible --name 'use keyboard or mouse button' mousemove --window %1 "
        "300 300");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    xdotool("type q");
    // The repeat shows the parameter dialog again: Quit ends the process.
    new_window(title, dialog);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    xdotool("mousemove 85 24 click 1");
  });
  const ProgramRun run = run_program("quorimc", {"phosphoric_acid"}, dir.path(), true);
  driver.join();
  ASSERT_EQ(run.exit_status, 0) << run.err;
  // Quit in the repeated pass ends the process without the stop line.
  EXPECT_EQ(run.err.find("STOP"), std::string::npos) << run.err;
  const auto lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), 6u) << run.out;
  EXPECT_TRUE(is_progress_line(lines[3], ": Creating plot ...")) << lines[3];
  EXPECT_TRUE(is_progress_line(lines[5], ": Task has been finished.")) << lines[5];
  // The slope was fitted: it has a standard deviation and its flag is 1.
  const std::string res = dir.read("phosphoric_acid.res");
  const std::size_t slope = res.find(" ln10RTzF ");
  ASSERT_NE(slope, std::string::npos) << res;
  EXPECT_EQ(res.substr(slope, res.find('\n', slope) - slope).find("fixed"), std::string::npos)
      << res;
  EXPECT_NE(dir.read("phosphoric_acid.cin").find(" 1  / m(=ln(10)RT/(zF))"), std::string::npos);
  EXPECT_FALSE(dir.exists("phosphoric_acid.png"));
}

}  // namespace
}  // namespace quorim::testing
