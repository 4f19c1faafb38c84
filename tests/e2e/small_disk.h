// A 64 KiB tmpfs mounted on a fresh directory, for runs on a disk that is
// full or nearly so.  Mounting needs root: the test is skipped without it
// (failed under CI).
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "program_runner.h"
#include "tests/machine_needs.h"

namespace quorim::testing {

class SmallDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_OR_SKIP(geteuid() == 0, "mounting a small tmpfs needs root");
    disk_ = holder_.path() / "disk";
    std::filesystem::create_directory(disk_);
    REQUIRE_OR_SKIP(mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=64k") == 0,
                    "no tmpfs can be mounted here");
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) umount(disk_.c_str());
  }

  // Leaves `room` bytes free, by a filler file that replaces any earlier one.
  void fill_leaving(long room) {
    std::filesystem::remove(disk_ / "filler");
    struct statvfs disk {};
    ASSERT_EQ(statvfs(disk_.c_str(), &disk), 0);
    const long available = static_cast<long>(disk.f_bavail * disk.f_frsize);
    ASSERT_GE(available, room);
    TempDir::write_file(disk_ / "filler", std::string(available - room, 'x'));
  }

  // A folder beside the disk, for what must not be on it.
  const std::filesystem::path& beside() const { return holder_.path(); }

  TempDir holder_;
  std::filesystem::path disk_;
  bool mounted_ = false;
};

}  // namespace quorim::testing
