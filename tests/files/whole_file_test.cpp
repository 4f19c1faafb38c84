// A file written whole or not at all: a writer that fails leaves what stood
// at the name, and no temporary file stays behind.
#include "files/whole_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <set>
#include <string>

#include "tests/kit/scratch_directory.h"

namespace quorim::files {
namespace {

namespace fs = std::filesystem;

class WholeFileTest : public kit::testing::ScratchDirectoryTest {
 protected:
  WholeFileTest() : ScratchDirectoryTest("quorim_whole_file_") {}

  static std::string read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static bool write_text(const std::string& name, const std::string& text) {
    return write_whole_file(name, [&text](int file) { return write_file_bytes(file, text); });
  }
};

TEST_F(WholeFileTest, AFailedWriterLeavesTheEarlierFile) {
  std::ofstream("plot.ps") << "earlier page\n";
  // The writer gets as far as half a page and then fails.
  EXPECT_FALSE(
      write_whole_file("plot.ps", [](int file) { return !write_file_bytes(file, "half a pa"); }));
  EXPECT_EQ(read("plot.ps"), "earlier page\n");
  EXPECT_EQ(names(), std::set<std::string>{"plot.ps"});

  EXPECT_TRUE(write_text("plot.ps", "new page\n"));
  EXPECT_EQ(read("plot.ps"), "new page\n");
  EXPECT_EQ(names(), std::set<std::string>{"plot.ps"});
}

// A text that cannot be made (no memory for it) ends the writer by an
// exception part-way: it passes on, and nothing of the new file stays.
TEST_F(WholeFileTest, AWriterThatThrowsLeavesTheEarlierFile) {
  std::ofstream("task.crv") << "earlier curves\n";
  EXPECT_THROW(write_whole_file("task.crv",
                                [](int file) -> bool {
                                  write_file_bytes(file, "half of the cur");
                                  throw std::bad_alloc();
                                }),
               std::bad_alloc);
  EXPECT_EQ(read("task.crv"), "earlier curves\n");
  EXPECT_EQ(names(), std::set<std::string>{"task.crv"});
}

TEST_F(WholeFileTest, ANameHeldByADirectoryIsRefused) {
  fs::create_directory("plot.svg");
  EXPECT_FALSE(write_text("plot.svg", "<svg/>\n"));
  EXPECT_TRUE(fs::is_directory("plot.svg"));
  EXPECT_EQ(names(), std::set<std::string>{"plot.svg"});
}

}  // namespace
}  // namespace quorim::files
