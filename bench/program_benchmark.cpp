// The programs as a user runs them, against the interpreter and the NumPy
// fit that one would use instead: quorimc in batch mode on the large task
// (10 curves, 9,999 data) and on the one-curve example, the independent
// fit of the large task by NumPy and scipy.odr with the same controls
// (tests/run/fit_reference.py), and a bare start of the interpreter with
// scipy.odr imported.  Each pair is timed in the same run, by turns.  The
// NumPy fit also tells the library's own share of its time (the fit less
// its model callbacks, bench/library_time.py): no program that uses this
// library can be faster than that.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "bench/ten_curve_task.h"
#include "tests/run/reference_task_file.h"

namespace quorim::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kPython = "/usr/bin/python3.11";

// Wall time of a shell command run in folder; it must succeed.
double seconds_of(const fs::path& folder, const std::string& command) {
  const std::string line = "cd '" + folder.string() + "' && " + command + " >/dev/null 2>&1";
  const auto start = Clock::now();
  if (std::system(line.c_str()) != 0) throw std::runtime_error("failed: " + command);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A fresh folder with the large task as task input and as the reference's
// input, both with the weights that the task-input reader gives.
class LargeTaskFolder {
 public:
  LargeTaskFolder() {
    folder_ = fs::temp_directory_path() / ("quorim-bench-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    TenCurveTask task;
    task.write_task_input(folder_ / "large.tid");
    run::RunContext& r = task.run();
    task.reset();
    for (int i = 0; i < r.data.n_data; ++i) {
      const double s_v = std::max(r.data.s_v_abs, r.data.s_v_rel * std::abs(r.data.vm[i]));
      r.data.wd[i] = 1.0 / (s_v * s_v);
    }
    run::write_reference_task(r, folder_ / "large.txt");
    fs::copy_file(QUORIM_SOURCE_DIR "/examples/hcl_naoh.tid", folder_ / "hcl_naoh.tid");
  }
  ~LargeTaskFolder() { fs::remove_all(folder_); }
  const fs::path& path() const { return folder_; }

 private:
  fs::path folder_;
};

const std::string kQuorimc = QUORIM_BINARY_DIR "/programs/quorimc";

void BM_LargeTaskAgainstNumpyFit(benchmark::State& state) {
  LargeTaskFolder folder;
  double program = 0.0, numpy = 0.0, library = 0.0;
  for (auto _ : state) {
    program += seconds_of(folder.path(), kQuorimc + " large -");
    numpy += seconds_of(folder.path(), kPython + " " QUORIM_SOURCE_DIR
                                                 "/bench/library_time.py large.txt out.txt times");
    double fit = 0.0, callbacks = 0.0;
    std::ifstream times(folder.path() / "times");
    if (!(times >> fit >> callbacks)) throw std::runtime_error("no times from the NumPy fit");
    library += fit - callbacks;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["quorimc_s"] = program / runs;
  state.counters["numpy_fit_s"] = numpy / runs;
  state.counters["library_s"] = library / runs;
  state.counters["numpy_over_quorimc"] = numpy / program;
  state.counters["numpy_over_library"] = numpy / library;
}
BENCHMARK(BM_LargeTaskAgainstNumpyFit)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

// quorimc with the fit's default threads and with one: a small fit must not
// pay for threads it cannot use.
void BM_SmallTaskAgainstInterpreterStart(benchmark::State& state) {
  LargeTaskFolder folder;
  unsetenv("QUORIM_FIT_THREADS");
  double program = 0.0, one_thread = 0.0, bare = 0.0;
  for (auto _ : state) {
    program += seconds_of(folder.path(), kQuorimc + " hcl_naoh -");
    one_thread += seconds_of(folder.path(), "QUORIM_FIT_THREADS=1 " + kQuorimc + " hcl_naoh -");
    bare += seconds_of(folder.path(), kPython + " -c 'import scipy.odr'");
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["quorimc_s"] = program / runs;
  state.counters["quorimc_one_thread_s"] = one_thread / runs;
  state.counters["interpreter_s"] = bare / runs;
  state.counters["quorimc_over_interpreter"] = program / bare;
  state.counters["default_over_one_thread"] = program / one_thread;
}
BENCHMARK(BM_SmallTaskAgainstInterpreterStart)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

}  // namespace
}  // namespace quorim::bench
