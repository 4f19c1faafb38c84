// A file written whole or not at all: a writer that fails leaves what stood
// at the name, and no temporary file stays behind.
#include "files/whole_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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
};

TEST_F(WholeFileTest, AFailedWriterLeavesTheEarlierFile) {
  std::ofstream("plot.ps") << "earlier page\n";
  // The writer gets as far as half a page and then fails.
  EXPECT_FALSE(
      write_whole_file("plot.ps", [](int file) { return !write_file_bytes(file, "half a pa"); }));
  EXPECT_EQ(read("plot.ps"), "earlier page\n");
  EXPECT_EQ(names(), std::set<std::string>{"plot.ps"});

  EXPECT_TRUE(write_whole_text_file("plot.ps", "new page\n"));
  EXPECT_EQ(read("plot.ps"), "new page\n");
  EXPECT_EQ(names(), std::set<std::string>{"plot.ps"});
}

TEST_F(WholeFileTest, ANameHeldByADirectoryIsRefused) {
  fs::create_directory("plot.svg");
  EXPECT_FALSE(write_whole_text_file("plot.svg", "<svg/>\n"));
  EXPECT_TRUE(fs::is_directory("plot.svg"));
  EXPECT_EQ(names(), std::set<std::string>{"plot.svg"});
}

}  // namespace
}  // namespace quorim::files
