// The result files of a batch run are written whole or not at all: a file
// that cannot be written leaves the one of the earlier run as it was, a link
// at a result name is replaced, not written through, and the files keep the
// modes they would have if written in place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "program_runner.h"
#include "small_disk.h"

namespace quorim::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kExample = fs::path(QUORIM_SOURCE_DIR) / "examples" / "hcl_naoh.tid";

std::string example_task() {
  TempDir source;
  fs::copy_file(kExample, source.path() / "t.tid");
  return source.read("t.tid");
}

mode_t permissions_of(const fs::path& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

using FullDiskTest = SmallDiskTest;

// The curves file does not fit the disk, which takes the modified input and
// the results: the earlier curves file stays byte for byte, and no
// temporary file is left behind.
TEST_F(FullDiskTest, ACurvesFileThatDoesNotFitLeavesTheOldOne) {
  const std::string old_curves = "curves of the earlier run\n";
  TempDir::write_file(disk_ / "t.tid", example_task());
  for (const char* name : {"t.cin", "t.res"}) TempDir::write_file(disk_ / name, "earlier\n");
  TempDir::write_file(disk_ / "t.crv", old_curves);
  fill_leaving(12 * 1024);

  RunOptions options;
  options.capture_dir = beside();
  const ProgramRun run = run_program("quorimc", {"t", "-"}, disk_, options);
  EXPECT_EQ(run.exit_status, 1);
  const std::vector<std::string> lines = lines_of(run.out);
  ASSERT_GE(lines.size(), 2u) << run.out;
  EXPECT_EQ(lines[lines.size() - 2], " Cannot write the file \"t.crv\".") << run.out;
  std::ifstream curves(disk_ / "t.crv", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(curves), {}), old_curves);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(disk_)) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"filler", "t.cin", "t.crv", "t.res", "t.tid"}));
}

struct NameCase {
  const char* what;
  std::function<void(const TempDir&)> prepare;
  std::function<void(const TempDir&)> check;
};

TEST(ResultFiles, ReplaceWhatStandsAtTheirNames) {
  const std::vector<NameCase> cases = {
      {"a link at a result name is replaced, its target left alone",
       [](const TempDir& dir) {
         dir.write("elsewhere.txt", "not a result\n");
         fs::create_symlink("elsewhere.txt", dir.path() / "t.res");
       },
       [](const TempDir& dir) {
         EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() / "t.res")));
         EXPECT_EQ(dir.read("t.res").rfind("***** Used version: Quorim", 0), 0u);
         EXPECT_EQ(dir.read("elsewhere.txt"), "not a result\n");
       }},
      {"new files get the mode of any new file", [](const TempDir&) {},
       [](const TempDir& dir) {
         for (const char* name : {"t.cin", "t.res", "t.crv"}) {
           EXPECT_EQ(permissions_of(dir.path() / name), new_file_mode()) << name;
         }
       }},
      {"a replaced file keeps its mode",
       [](const TempDir& dir) {
         dir.write("t.cin", "earlier\n");
         fs::permissions(dir.path() / "t.cin", fs::perms::owner_read | fs::perms::owner_write);
       },
       [](const TempDir& dir) {
         EXPECT_EQ(permissions_of(dir.path() / "t.cin"), 0600u);
         EXPECT_NE(dir.read("t.cin"), "earlier\n");
       }},
  };
  const std::string task = example_task();
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("t.tid", task);
    c.prepare(dir);
    const ProgramRun run = run_program("quorimc", {"t", "-"}, dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.out;
    c.check(dir);
  }
}

}  // namespace
}  // namespace quorim::testing
