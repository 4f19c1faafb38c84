// A task with a million sample readings: its result files are written whole
// or, when memory runs out, not at all with the memory message and exit 1,
// never shorter with exit 0; and the readings take no memory of their own.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "program_runner.h"

namespace quorim::testing {
namespace {

namespace fs = std::filesystem;

const char* const kResultNames[] = {"t.cin", "t.phv", "t.res", "t.crv"};

// The sample-readings example up to its "-1000.0" line, then `count`
// readings "0 1".
std::string task_with_readings(int count) {
  TempDir source;
  fs::copy_file(fs::path(QUORIM_SOURCE_DIR) / "examples" / "sample_readings.tid",
                source.path() / "t.tid");
  std::string task;
  for (const std::string& line : lines_of(source.read("t.tid"))) {
    task += line + "\n";
    if (line.rfind("-1000.0", 0) == 0) break;
  }
  for (int r = 0; r < count; ++r) task += "0 1\n";
  return task;
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

constexpr int kReadings = 1000000;

// Under each limit the run got through the fit; before the readings were
// streamed, 120,000, 140,000 and 180,000 KiB gave a p[H] file cut at 8, 16
// or 32 MiB (exit 0, or exit 1 with the short file left behind).
TEST(ManySampleReadings, UnderALimitedAddressSpaceTheFilesAreWholeOrNotWritten) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory needs far more address space";
#endif
  TempDir dir;
  dir.write("t.tid", task_with_readings(kReadings));
  const ProgramRun unlimited = run_program("quorimc", {"t", "-"}, dir.path(), RunOptions{});
  ASSERT_EQ(unlimited.exit_status, 0) << unlimited.out << unlimited.err;
  std::array<std::string, 4> whole;
  for (std::size_t k = 0; k < whole.size(); ++k) whole[k] = dir.read(kResultNames[k]);
  ASSERT_EQ(lines_of(whole[1]).size(), kReadings + 1u);

  for (long kib = 100000; kib <= 220000; kib += 20000) {
    SCOPED_TRACE(kib);
    for (const char* name : kResultNames) fs::remove(dir.path() / name);
    RunOptions options;
    options.address_space_kib = kib;
    const ProgramRun run = run_program("quorimc", {"t", "-"}, dir.path(), options);
    if (run.exit_status != 0) {
      EXPECT_EQ(run.exit_status, 1) << run.err;
      const std::vector<std::string> lines = lines_of(run.out);
      ASSERT_GE(lines.size(), 2u) << run.out;
      EXPECT_EQ(lines[lines.size() - 2], " Not enough memory for the task.") << run.out;
    }
    for (std::size_t k = 0; k < whole.size(); ++k) {
      const char* name = kResultNames[k];
      if (run.exit_status != 0 && !dir.exists(name)) continue;
      const std::string written = dir.read(name);
      EXPECT_EQ(written.size(), whole[k].size()) << name;
      EXPECT_TRUE(written == whole[k]) << name;
    }
    // No temporary file is left behind.
    const std::set<std::string> allowed = {"t.tid", "t.cin", "t.phv", "t.res", "t.crv"};
    for (const std::string& name : names_in(dir.path())) {
      EXPECT_TRUE(allowed.count(name) == 1) << name << ", exit " << run.exit_status;
    }
  }
}

// The peak resident set of a batch run of the task, in KiB.
long peak_memory_of_run(const std::string& task, int readings) {
  TempDir dir;
  dir.write("t.tid", task);
  RunOptions options;
  const std::string peak_file = (dir.path() / "peak").string();
  options.wrapper = {QUORIM_PEAK_MEMORY, peak_file};
  const ProgramRun run = run_program("quorimc", {"t", "-"}, dir.path(), options);
  EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
  EXPECT_EQ(lines_of(dir.read("t.phv")).size(), readings + 1u);
  const std::string peak = dir.read("peak");
  return peak.empty() ? 0 : std::stol(peak);
}

// Measured: 130 MB with the readings against 26 MB without, when every
// reading and both files were held in memory.
TEST(ManySampleReadings, PeakMemoryIsThatOfTheTaskWithoutReadings) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer keeps freed blocks in quarantine, which grows with the readings";
#endif
  const long without = peak_memory_of_run(task_with_readings(0), 0);
  const long with = peak_memory_of_run(task_with_readings(kReadings), kReadings);
  ASSERT_GT(without, 10000);
  // A million readings alone take 16 MB as pairs of doubles.
  EXPECT_LT(with, without + 4096) << "without readings " << without << " KiB, with a million "
                                  << with << " KiB";
}

}  // namespace
}  // namespace quorim::testing
