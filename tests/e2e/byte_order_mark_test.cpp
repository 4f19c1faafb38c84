// Input files that an editor saved with a UTF-8 byte-order mark read as
// without it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "program_runner.h"

namespace quorim::testing {
namespace {

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

std::string example(const std::string& name) {
  std::ifstream in(std::string(QUORIM_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct MarkedFile {
  const char* name;  // the file that carries the mark
  std::string content;
};

// The results of the task with the example settings, one of the two files
// starting with the mark or not.
std::string results(const MarkedFile& file, bool marked) {
  TempDir dir;
  dir.write("hcl_naoh.tid", example("hcl_naoh.tid"));
  dir.write("quorim.cfg", example("quorim.cfg"));
  dir.write(file.name, (marked ? kByteOrderMark : "") + file.content);
  const ProgramRun run = run_program("quorimc", {"hcl_naoh", "-"}, dir.path());
  EXPECT_EQ(run.exit_status, 0) << run.out;
  return dir.exists("hcl_naoh.res") ? dir.read("hcl_naoh.res") : "";
}

TEST(ByteOrderMark, IsSkippedAtTheStartOfTheTaskInputAndTheSettingsFile) {
  for (const MarkedFile& file : {MarkedFile{"hcl_naoh.tid", example("hcl_naoh.tid")},
                                 MarkedFile{"quorim.cfg", example("quorim.cfg")}}) {
    SCOPED_TRACE(file.name);
    const std::string plain = results(file, false);
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(results(file, true), plain);
  }
}

}  // namespace
}  // namespace quorim::testing
