/*
 * Tests two name helpers: numbered_file_name, which puts "_n" before the extension of the last
 * path part (and leaves n = 0 bare), and free_file_name, which returns the first name not taken in
 * the order bare, _1, _2 and so on up to _9999, or nullopt.
 */
#include "files/file_versions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace quorim::files {
namespace {

namespace fs = std::filesystem;

TEST(FileVersions, NumbersGoBetweenBaseAndExtension) {
  EXPECT_EQ(numbered_file_name("task.png", 0), "task.png");
  EXPECT_EQ(numbered_file_name("task.png", 1), "task_1.png");
  EXPECT_EQ(numbered_file_name("quorim.log", 9999), "quorim_9999.log");
  // The dot in "dir.v2" belongs to a folder, so it is no extension, and a last part with no dot
  // gets the number at its end.
  EXPECT_EQ(numbered_file_name("dir.v2/task", 3), "dir.v2/task_3");
  // Only the last dot counts, so "a.b.eps" keeps "a.b" as its base.
  EXPECT_EQ(numbered_file_name("a.b.eps", 2), "a.b_2.eps");
}

TEST(FileVersions, TakesTheSmallestFreeNumberAndFailsAfter9999) {
  const fs::path dir =
      fs::temp_directory_path() / ("quorim_versions_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string name = (dir / "task.ps").string();
  EXPECT_EQ(free_file_name(name), name);
  std::ofstream(name).put('x');
  EXPECT_EQ(free_file_name(name), (dir / "task_1.ps").string());
  std::ofstream(dir / "task_1.ps").put('x');
  std::ofstream(dir / "task_3.ps").put('x');
  EXPECT_EQ(free_file_name(name), (dir / "task_2.ps").string());
  // Any entry takes a name, not just a regular file, so a folder at task_2.ps pushes the answer
  // past the taken task_3.ps to task_4.ps.
  fs::create_directory(dir / "task_2.ps");  // a directory takes the name too
  EXPECT_EQ(free_file_name(name), (dir / "task_4.ps").string());

  // The loop fills 4 to 9999; with 1, 2 and 3 taken and the bare name taken, no name is left, so
  // nullopt follows.
  for (int n = 4; n <= 9999; ++n) std::ofstream(numbered_file_name(name, n)).put('x');
  EXPECT_EQ(free_file_name(name), std::nullopt);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quorim::files
