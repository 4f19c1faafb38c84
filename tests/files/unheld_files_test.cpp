// A new file that could not be held for removal on a signal, or a stream
// file that could not be opened as a stream, is a file that cannot be
// written: nothing of it stays in the folder.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "files/stream_file.h"
#include "files/whole_file.h"
#include "tests/kit/scratch_directory.h"

namespace {
std::atomic<bool> fdopen_fails{false};
}  // namespace

// The C library's fdopen, or a failure for want of memory while
// fdopen_fails is set.
extern "C" std::FILE* fdopen(int fd, const char* mode) noexcept {
  if (fdopen_fails.load()) {
    errno = ENOMEM;
    return nullptr;
  }
  using Fdopen = std::FILE* (*)(int, const char*);
  static const auto next = reinterpret_cast<Fdopen>(dlsym(RTLD_NEXT, "fdopen"));
  return next(fd, mode);
}

namespace quorim::files {
namespace {

namespace fs = std::filesystem;

class UnheldFilesTest : public kit::testing::ScratchDirectoryTest {
 protected:
  UnheldFilesTest() : ScratchDirectoryTest("quorim_unheld_files_") {}
};

// Whether a new file of each kind could be made at `name`, closed again.
struct Maker {
  const char* what;
  std::function<bool(const std::string& name)> make;
};

bool closed(std::FILE* file) { return file != nullptr && std::fclose(file) == 0; }

const std::vector<Maker>& stream_makers() {
  static const std::vector<Maker> makers = {
      {"stream file", [](const std::string& name) { return closed(create_stream_file(name)); }},
      {"numbered stream file",
       [](const std::string& name) {
         Placement placement;
         return closed(create_new_version_stream_file(name, placement));
       }},
  };
  return makers;
}

std::vector<Maker> all_makers() {
  std::vector<Maker> makers = stream_makers();
  makers.push_back({"whole file", [](const std::string& name) {
                      return write_whole_file(
                          name, [](int file) { return write_file_bytes(file, "text\n"); });
                    }});
  makers.push_back({"numbered whole file", [](const std::string& name) {
                      return write_whole_new_version(name, [](int file) {
                               return write_file_bytes(file, "text\n");
                             }).outcome == Placement::Outcome::placed;
                    }});
  return makers;
}

TEST_F(UnheldFilesTest, AFileThatCannotBeHeldForRemovalIsNotMade) {
  for (const Maker& maker : all_makers()) {
    ASSERT_TRUE(maker.make("made.txt")) << maker.what;
    fs::remove("made.txt");
  }
  // Every place for a path to remove is taken.
  std::vector<std::unique_ptr<RemovedOnSignal>> taken;
  for (int k = 0; k < 4096; ++k) {
    auto held = std::make_unique<RemovedOnSignal>("/nonexistent/held_" + std::to_string(k),
                                                  RemovedOnSignal::Kind::file);
    if (!held->held()) break;
    taken.push_back(std::move(held));
  }
  ASSERT_FALSE(RemovedOnSignal("/nonexistent/one_more", RemovedOnSignal::Kind::file).held());
  for (const Maker& maker : all_makers()) {
    EXPECT_FALSE(maker.make("unheld.txt")) << maker.what;
    EXPECT_EQ(names(), std::set<std::string>{}) << maker.what;
  }
  taken.clear();
  EXPECT_TRUE(all_makers().front().make("held.txt"));
}

TEST_F(UnheldFilesTest, AStreamThatCannotBeOpenedLeavesNoFileAtItsName) {
  std::ofstream("quorim.odr") << "earlier report\n";
  fdopen_fails = true;
  for (const Maker& maker : stream_makers()) {
    EXPECT_FALSE(maker.make("quorim.msg")) << maker.what;
    EXPECT_FALSE(maker.make("quorim.odr")) << maker.what;
    EXPECT_EQ(names(), std::set<std::string>{"quorim.odr"}) << maker.what;
    EXPECT_EQ(kit::testing::read_file("quorim.odr"), "earlier report\n") << maker.what;
  }
  fdopen_fails = false;
  EXPECT_TRUE(stream_makers().front().make("quorim.msg"));
}

}  // namespace
}  // namespace quorim::files
