// Batch runs of quorimc on input files that are not what they should be: a
// directory or a device in place of a file, lines of several MiB, numbers
// that are not finite and colour components outside 0-255.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "program_runner.h"

namespace quorim::testing {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr long kAddressSpaceKib = 0;  // the sanitizer's shadow needs it all
#else
// Far more than a run needs, far less than reading a device to its end takes.
constexpr long kAddressSpaceKib = 1024 * 1024;
#endif

const std::string kLongBlanks(2 * 1024 * 1024, ' ');

std::string example_task() {
  TempDir source;
  fs::copy_file(fs::path(QUORIM_SOURCE_DIR) / "examples" / "hcl_naoh.tid", source.path() / "t.tid");
  return source.read("t.tid");
}

// A settings file of 40 lines holding only "/", with line n replaced.
std::string settings_with_line(int n, const std::string& line) {
  std::string cfg;
  for (int k = 1; k <= 40; ++k) cfg += (k == n ? line : "/") + "\n";
  return cfg;
}

std::string wrong_settings_line(int n) {
  return " There is a wrong value in line " + std::to_string(n) + " of \"quorim.cfg\" file!";
}

struct InputCase {
  const char* what;
  std::function<void(const TempDir&)> prepare;
  int exit_status;
  std::vector<std::string> messages;  // between the version and the finishing line
};

TEST(BadInput, EachGivesItsMessageOrTheDefaults) {
  const std::string task = example_task();
  const std::vector<std::string> not_found = {" \"t.tid\" file cannot be found.",
                                              " Type \"quorim.exe -h\" for help!"};
  const std::vector<std::string> batch_run = {
      ": Reading data ...", ": Starting the computation ...", ": Writing the results ..."};
  const auto with_task = [task](std::function<void(const TempDir&)> more) {
    return [task, more](const TempDir& dir) {
      dir.write("t.tid", task);
      more(dir);
    };
  };
  const std::vector<InputCase> cases = {
      {"a task input that is a directory",
       [](const TempDir& dir) { fs::create_directory(dir.path() / "t.tid"); }, 1, not_found},
      {"a task input that is a link to a device",
       [](const TempDir& dir) { fs::create_symlink("/dev/zero", dir.path() / "t.tid"); }, 1,
       not_found},
      {"a settings file that is a directory",
       with_task([](const TempDir& dir) { fs::create_directory(dir.path() / "quorim.cfg"); }), 0,
       batch_run},
      {"a settings file that is a link to a device", with_task([](const TempDir& dir) {
         fs::create_symlink("/dev/zero", dir.path() / "quorim.cfg");
       }),
       0, batch_run},
      {"a task input whose first record is a line of 2 MiB",
       [task](const TempDir& dir) { dir.write("t.tid", "0.1" + kLongBlanks + "/\n" + task); },
       1,
       {": Reading data ...", " Incorrect syntax for the uncertainty of pHm or Em."}},
      {"a settings line of 2 MiB",
       with_task([](const TempDir& dir) {
         dir.write("quorim.cfg", settings_with_line(14, "21" + kLongBlanks + "/"));
       }),
       1,
       {wrong_settings_line(14)}},
      {"a colour component beyond the 32-bit range",
       with_task([](const TempDir& dir) {
         dir.write("quorim.cfg", settings_with_line(3, "-1 2147483647 0 0"));
       }),
       1,
       {wrong_settings_line(3)}},
      {"a background component above 255",
       with_task([](const TempDir& dir) {
         dir.write("quorim.cfg", settings_with_line(1, "T -1 255 255 256 0 0 0"));
       }),
       1,
       {wrong_settings_line(1)}},
      {"a colour component taken from an earlier line, below 0",
       with_task(
           [](const TempDir& dir) { dir.write("quorim.cfg", settings_with_line(4, "-1 /")); }),
       1,
       {wrong_settings_line(4)}},
      {"a residual range that is not a number",
       with_task(
           [](const TempDir& dir) { dir.write("quorim.cfg", settings_with_line(31, "T NaN 1")); }),
       1,
       {wrong_settings_line(31)}},
  };

  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.prepare(dir);
    RunOptions options;
    options.address_space_kib = kAddressSpaceKib;
    const ProgramRun run = run_program("quorimc", {"t", "-"}, dir.path(), options);
    EXPECT_EQ(run.exit_status, c.exit_status);
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), c.messages.size() + 2) << run.out << run.err;
    for (std::size_t k = 0; k < c.messages.size(); ++k) {
      const std::string& want = c.messages[k];
      if (want.rfind(": ", 0) == 0) {
        EXPECT_TRUE(is_progress_line(lines[k + 1], want)) << lines[k + 1];
      } else {
        EXPECT_EQ(lines[k + 1], want);
      }
    }
    EXPECT_TRUE(is_progress_line(lines.back(), ": Task has been finished.")) << lines.back();
    EXPECT_EQ(dir.exists("t.res"), c.exit_status == 0);
  }
}

// Under an address space of 60,000 KiB (`ulimit -v 60000`) a run ends with
// a message line and the finishing line, exit status 1.
TEST(Limits, TooLittleMemoryEndsTheRunWithAMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory needs far more address space";
#endif
  TempDir dir;
  dir.write("t.tid", example_task());
  RunOptions options;
  options.address_space_kib = 60000;
  const ProgramRun run = run_program("quorimc", {"t", "-"}, dir.path(), options);
  if (run.exit_status == 127 && run.err.find("shared libraries") != std::string::npos) {
    GTEST_SKIP() << "the program's libraries alone need more here: " << run.err;
  }
  EXPECT_EQ(run.exit_status, 1) << run.err;
  const std::vector<std::string> lines = lines_of(run.out);
  ASSERT_GE(lines.size(), 3u) << run.out << run.err;
  EXPECT_EQ(lines.front(), " Quorim v1.32a-20070323");
  // Which block runs out first depends on the platform: the task's blocks,
  // the fit's work arrays or the fit library; its message line stands
  // before the finishing line.
  EXPECT_NE(lines[lines.size() - 2].rfind(" at ", 0), 0u) << run.out;
  EXPECT_EQ(run.err.find("terminate"), std::string::npos) << run.err;
  EXPECT_TRUE(is_progress_line(lines.back(), ": Task has been finished.")) << lines.back();
}

}  // namespace
}  // namespace quorim::testing
