// The fit library as the programs load it: the same results whichever BLAS
// the system's libblas.so.3 is, and a start-up message that names the
// loader's reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "program_runner.h"

namespace quorim::testing {
namespace {

namespace fs = std::filesystem;

// OpenBLAS unpacked from Debian's package into a folder of its own, nothing
// installed: a libblas.so.3 that the loader finds first by LD_LIBRARY_PATH.
class OpenBlas {
 public:
  OpenBlas() {
    const std::string folder = dir_.path().string();
    const std::string command = "cd '" + folder +
                                "' && apt-get download -q libopenblas0-serial >log 2>&1"
                                " && dpkg-deb -x libopenblas0-serial_*.deb root >>log 2>&1";
    status_ = std::system(command.c_str());
  }
  // The folder holding its libblas.so.3; empty when it could not be made.
  fs::path library_dir() const {
    if (status_ != 0) return {};
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path() / "root")) {
      if (entry.path().filename() == "libblas.so.3") return entry.path().parent_path();
    }
    return {};
  }
  std::string log() const { return dir_.exists("log") ? dir_.read("log") : std::string(); }

 private:
  TempDir dir_;
  int status_ = -1;
};

struct Outputs {
  std::string res, crv;
};

Outputs run_example(const std::string& task, const RunOptions& options) {
  const fs::path source = fs::path(QUORIM_SOURCE_DIR) / "examples";
  TempDir dir;
  fs::copy_file(source / (task + ".tid"), dir.path() / (task + ".tid"));
  fs::copy_file(source / "quorim.cfg", dir.path() / "quorim.cfg");
  const ProgramRun run = run_program("quorimc", {task, "-"}, dir.path(), options);
  EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
  if (!dir.exists(task + ".res") || !dir.exists(task + ".crv")) return {};
  return {dir.read(task + ".res"), dir.read(task + ".crv")};
}

// The first line in which two texts differ, as both have it.
std::string first_difference(const std::string& a, const std::string& b) {
  const std::vector<std::string> x = lines_of(a), y = lines_of(b);
  for (std::size_t k = 0; k < std::max(x.size(), y.size()); ++k) {
    const std::string p = k < x.size() ? x[k] : "(none)", q = k < y.size() ? y[k] : "(none)";
    if (p != q) return "line " + std::to_string(k + 1) + ":\n" + p + "\n" + q;
  }
  return {};
}

TEST(FitLibrary, GivesTheSameResultsWithOpenBlasAsTheSystemsBlas) {
  const OpenBlas openblas;
  const fs::path blas = openblas.library_dir();
  ASSERT_FALSE(blas.empty()) << "OpenBLAS could not be fetched and unpacked:\n" << openblas.log();
  RunOptions with_openblas;
  with_openblas.environment = {{"LD_LIBRARY_PATH", blas.string()}};
  for (const char* task : {"hcl_naoh", "acetic_acid", "phosphoric_acid", "ph_meter"}) {
    SCOPED_TRACE(task);
    const Outputs plain = run_example(task, RunOptions{});
    const Outputs other = run_example(task, with_openblas);
    ASSERT_FALSE(plain.res.empty());
    EXPECT_TRUE(other.res == plain.res) << first_difference(other.res, plain.res);
    EXPECT_TRUE(other.crv == plain.crv) << first_difference(other.crv, plain.crv);
  }
}

// Under a tight address space one of the library's shared objects cannot be
// mapped: the message says what the loader said, and asks for no package,
// which is installed.  Where the limit bites first depends on the build, so
// a range of limits is tried; at least one of them must reach the library.
TEST(FitLibrary, NamesTheLoadersReasonWhenTheLibraryCannotBeMapped) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory needs far more address space";
#endif
  const std::string head = " SciPy's ODRPACK for /usr/bin/python3.11 cannot be loaded (";
  TempDir dir;
  fs::copy_file(fs::path(QUORIM_SOURCE_DIR) / "examples" / "hcl_naoh.tid", dir.path() / "t.tid");
  int unmapped = 0;
  for (long kib = 50000; kib <= 80000; kib += 2000) {
    SCOPED_TRACE(kib);
    RunOptions options;
    options.address_space_kib = kib;
    const ProgramRun run = run_program("quorimc", {"t", "-"}, dir.path(), options);
    for (const std::string& line : lines_of(run.out)) {
      if (line.rfind(head, 0) != 0) continue;
      EXPECT_EQ(line.find("()"), std::string::npos) << line;
      EXPECT_EQ(line.find("install"), std::string::npos) << line;
      if (line.find("failed to map segment from shared object") != std::string::npos) ++unmapped;
      EXPECT_EQ(run.exit_status, 1);
    }
  }
  EXPECT_GT(unmapped, 0) << "no limit between 50000 and 80000 KiB stopped a shared object";
}

}  // namespace
}  // namespace quorim::testing
