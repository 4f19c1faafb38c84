// A stream straight into a descriptor: every byte of a text longer than its
// buffer arrives in order, and a descriptor that refuses a write part-way
// leaves the stream bad.
#include "files/descriptor_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/kit/scratch_directory.h"

namespace quorim::files {
namespace {

class DescriptorStreamTest : public kit::testing::ScratchDirectoryTest {
 protected:
  DescriptorStreamTest() : ScratchDirectoryTest("quorim_descriptor_stream_") {}
};

// Records of uneven length, so that the buffer's end falls inside them.
std::string long_text() {
  std::string text;
  for (int i = 0; text.size() < 300000; ++i) text += std::to_string(i * 7919) + " record\n";
  return text;
}

TEST_F(DescriptorStreamTest, EveryByteArrivesOrTheStreamGoesBad) {
  const std::string text = long_text();
  const int file = open("text", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  {
    DescriptorStream out(file);
    for (char c : text.substr(0, 1000)) out.put(c);
    out << text.substr(1000);
    EXPECT_TRUE(out.flush());
  }
  close(file);
  EXPECT_EQ(kit::testing::read_file("text"), text);

  // /dev/full takes nothing: the first buffer that goes out fails, and so
  // does everything after it.
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  DescriptorStream out(full);
  out << text;
  EXPECT_FALSE(out);
  out.clear();
  out << "a line\n";
  EXPECT_TRUE(out);
  EXPECT_FALSE(out.flush());
  close(full);
}

}  // namespace
}  // namespace quorim::files
