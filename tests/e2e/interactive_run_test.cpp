// An interactive run on a real X server: the fitting window, the plot window
// with its command loop driven by xdotool, and a plot file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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

}  // namespace
}  // namespace quorim::testing
