// A test that works in a fresh directory of its own: the kit writes its
// files and its message file into the working directory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace quorim::kit::testing {

// The whole content of a file; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ScratchDirectoryTest : public ::testing::Test {
 protected:
  // keep_after_failure leaves the files of a failed test for a look.
  explicit ScratchDirectoryTest(std::string prefix, bool keep_after_failure = false)
      : prefix_(std::move(prefix)), keep_after_failure_(keep_after_failure) {}

  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           (prefix_ + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
            std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_dir_);
    if (!(keep_after_failure_ && HasFailure())) std::filesystem::remove_all(dir_);
  }

  // The names in the directory.
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      out.insert(entry.path().filename().string());
    }
    return out;
  }

  std::filesystem::path dir_;

 private:
  std::string prefix_;
  bool keep_after_failure_;
  std::filesystem::path old_dir_;
};

}  // namespace quorim::kit::testing
