// Report units, silence on the console, work-array positions, completion
// codes and the availability of the library.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "odrpack/internal/python_runtime.h"
#include "odrpack/internal/report_units.h"
#include "odrpack/odrpack.h"
#include "tests/odrpack/console_capture.h"

namespace quorim::odrpack {
namespace {

namespace fs = std::filesystem;
using quorim::testing::console_output_of;
using ::testing::HasSubstr;

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string, because
// nothing is extracted from its unopened buffer.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Overlapping matches count, since each search restarts one character after the last hit: "aa" in
// "aaa" counts 2.
std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// An exponential decay y = b1 exp(-b2 x) fitted with IPRINT 2212; the data
// carry the marker value b1 so that each call's report can be told apart.
std::int32_t fit_decay(double amplitude, std::int32_t lunerr, std::int32_t lunrpt,
                       double start_rate = 0.5) {
  // The data follow a true rate of 0.8 from start values (1.0, start_rate), and the small sine
  // factor keeps them off an exact curve. For amplitude 11.0, the test below looks for its first
  // datum printed as "1.100D+01".
  constexpr int n = 12;
  double beta[2] = {1.0, start_rate};
  // Only the first element of stpd and scld is set to -1.0; aggregate initialisation leaves the
  // rest zero.
  double x[n], y[n], we[n], wd[n], stpd[n] = {-1.0}, scld[n] = {-1.0};
  std::int32_t ifixb[2] = {1, 1}, ifixx[n];
  for (int i = 0; i < n; ++i) {
    x[i] = 0.25 * i;
    y[i] = amplitude * std::exp(-0.8 * x[i]) * (1.0 + 0.002 * std::sin(3.0 * i));
    we[i] = 1.0;
    wd[i] = 100.0;
    ifixx[i] = 1;
  }
  double stpb[2] = {-1.0, 0.0}, sclb[2] = {-1.0, 0.0};
  std::vector<double> work(1000);
  std::vector<std::int32_t> iwork(100);
  std::int32_t info = -1;
  ModelRoutine fcn = [](std::int32_t n_, std::int32_t, std::int32_t, std::int32_t, std::int32_t ldn,
                        std::int32_t, std::int32_t, const double* b, const double* xd,
                        const std::int32_t*, const std::int32_t*, std::int32_t, std::int32_t ideval,
                        double* f, double* fjacb, double* fjacd, std::int32_t& istop) {
    // A negative rate raises istop and returns before any output array is written. With start_rate
    // -1.0, the very first evaluation stops, and the callers expect INFO 50005, "the model
    // rejected a parameter vector".
    istop = b[1] < 0.0 ? 1 : 0;
    if (istop) return;
    for (int i = 0; i < n_; ++i) {
      const double e = std::exp(-b[1] * xd[i]);
      // Each decimal digit of ideval selects one output: units for f, tens for fjacb, hundreds for
      // fjacd. For example, 110 fills fjacb and fjacd but leaves f untouched.
      if (ideval % 10) f[i] = b[0] * e;
      if (ideval / 10 % 10) {
        fjacb[i] = e;
        // The fjacb column for b2 starts ldn entries after the first, because the array is
        // column-major with leading dimension ldn.
        fjacb[i + ldn] = -b[0] * xd[i] * e;
      }
      // The derivative with respect to x, which the orthogonal-distance fit uses to move each x by
      // DELTA.
      if (ideval / 100 % 10) fjacd[i] = -b[0] * b[1] * e;
    }
  };
  // lunerr and lunrpt pass straight through, so each test chooses where the error file and the
  // report go. Unit 0 writes nothing, as UnitZeroWritesNothingAnywhere shows.
  dodrc(fcn, n, 1, 2, 1, beta, y, n, x, n, we, n, 1, wd, n, 1, ifixb, ifixx, n, 20, 14, -1.0, -1.0,
        -1.0, 400, 2212, lunerr, lunrpt, stpb, stpd, n, sclb, scld, n, work.data(),
        static_cast<std::int32_t>(work.size()), iwork.data(),
        static_cast<std::int32_t>(iwork.size()), info);
  return info;
}

class ReportUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named by process id so that parallel test processes do not collide. It is
    // cleared first so that leftovers from a run with the same id cannot pass the emptiness
    // checks.
    dir_ = fs::temp_directory_path() / ("odrpack-report-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "tmp");
    // Whether TMPDIR was set is kept apart from its value, so TearDown can tell an unset variable
    // from an empty one and restore it exactly.
    const char* old = std::getenv("TMPDIR");
    old_tmpdir_ = old != nullptr ? old : "";
    had_tmpdir_ = old != nullptr;
    // TMPDIR points at an empty folder, so private_folders_removed can prove that the library left
    // no working folder behind.
    setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
  }
  void TearDown() override {
    // This runs even when a test failed before its own disconnect, so the unit's file is closed
    // before the folder is deleted. The tests also disconnect first, so a second disconnect must
    // do no harm.
    disconnect_report_unit(9);
    if (had_tmpdir_)
      setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    else
      unsetenv("TMPDIR");
    fs::remove_all(dir_);
  }
  bool private_folders_removed() const { return fs::is_empty(dir_ / "tmp"); }

  fs::path dir_;
  std::string old_tmpdir_;
  bool had_tmpdir_ = false;
};

TEST_F(ReportUnit, ReceivesTheErrorFileThenTheReportOfEveryCallInOrder) {
  const fs::path report = dir_ / "quorim.odr";
  std::ofstream(report) << "stale content\n";
  // The error file and the report share unit 9, so their outputs from the three calls interleave
  // in one file in call order.
  ASSERT_TRUE(connect_report_unit(9, std::fopen(report.c_str(), "w")));
  std::int32_t infos[3];
  const std::string console = console_output_of([&] {
    infos[0] = fit_decay(11.0, 9, 9);
    infos[1] = fit_decay(22.0, 9, 9, -1.0);  // rejected starting values
    infos[2] = fit_decay(33.0, 9, 9);
  });
  disconnect_report_unit(9);
  EXPECT_EQ(console, "");
  EXPECT_LE(infos[0], 3);
  EXPECT_EQ(infos[1], 50005);
  EXPECT_LE(infos[2], 3);

  const std::string text = read_file(report);
  EXPECT_THAT(text, Not(HasSubstr("stale content")));
  // A good call's error file holds the derivative check, its report file the
  // summaries; the rejected call has only its error message.
  EXPECT_EQ(count_of(text, "ODRPACK VERSION 2.01"), 5u);
  const std::vector<std::string> in_order = {"DERIVATIVE CHECKING REPORT",
                                             "1,1   1.100D+01",
                                             "FINAL SUMMARY",
                                             "VARIABLE ISTOP HAS BEEN RETURNED",
                                             "DERIVATIVE CHECKING REPORT",
                                             "1,1   3.300D+01",
                                             "FINAL SUMMARY"};
  // Each part is searched from one past the previous match, so a missing or reordered part fails
  // and prints the whole text.
  std::size_t at = 0;
  for (const std::string& part : in_order) {
    at = text.find(part, at);
    ASSERT_NE(at, std::string::npos) << part << " in\n" << text;
    ++at;
  }
  EXPECT_EQ(count_of(text, "FINAL SUMMARY"), 2u);
  // The library's private folders under TMPDIR were removed even after the rejected call.
  EXPECT_TRUE(private_folders_removed());
}

TEST_F(ReportUnit, UnitZeroWritesNothingAnywhere) {
  const fs::path report = dir_ / "quorim.odr";
  ASSERT_TRUE(connect_report_unit(9, std::fopen(report.c_str(), "w")));
  const std::string console = console_output_of([] {
    EXPECT_LE(fit_decay(11.0, 0, 0), 3);
    EXPECT_EQ(fit_decay(11.0, 0, 0, -1.0), 50005);
  });
  EXPECT_EQ(console, "");
  EXPECT_EQ(read_file(report), "");
  EXPECT_TRUE(private_folders_removed());
  // Only the connected unit's file was made: nothing went elsewhere either.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(ReportUnit, AFailedWriteIsReportedAndStopsTheUnit) {
  // fopen into a missing folder gives null. The unit refuses it and stays unwritable.
  EXPECT_FALSE(connect_report_unit(9, std::fopen((dir_ / "missing" / "quorim.odr").c_str(), "w")));
  EXPECT_FALSE(report_unit_writable(9));
  // /dev/full opens, but every write to it fails. The unit therefore reads as writable until the
  // fit's first write and as unwritable afterwards.
  ASSERT_TRUE(connect_report_unit(9, std::fopen("/dev/full", "w")));
  EXPECT_TRUE(report_unit_writable(9));
  EXPECT_LE(fit_decay(11.0, 9, 9), 3);  // the fit itself is unharmed
  EXPECT_FALSE(report_unit_writable(9));
  disconnect_report_unit(9);
  // The unit stays unwritable once disconnected, not merely while the failed stream is attached.
  EXPECT_FALSE(report_unit_writable(9));
}

// What the library left in the fit's folder, read back into the report: a
// file it did not make adds nothing, one that cannot be read stops the unit
// (as root, a permission cannot keep it out: a link loop does).
TEST_F(ReportUnit, ALibraryFileThatCannotBeReadBackStopsTheUnit) {
  // The relative target names the link itself, so resolving it loops. Opening it fails even for a
  // user whom permissions cannot stop.
  fs::create_directory_symlink("loop", dir_ / "loop");
  fs::create_directory(dir_ / "folder");
  struct Case {
    const char* name;
    bool writable;
  };
  // A missing file adds nothing and leaves the unit writable. A link loop or a folder cannot be
  // read back and stops the unit. In all three cases, the report gets no bytes.
  for (const Case& c : {Case{"missing", true}, Case{"loop", false}, Case{"folder", false}}) {
    SCOPED_TRACE(c.name);
    const fs::path report = dir_ / "quorim.odr";
    ASSERT_TRUE(connect_report_unit(9, std::fopen(report.c_str(), "w")));
    detail::append_to_report_unit(9, (dir_ / c.name).string());
    EXPECT_EQ(report_unit_writable(9), c.writable);
    disconnect_report_unit(9);
    EXPECT_EQ(read_file(report), "");
  }
}

// Positions are 1-based, and each of the first four blocks holds n values. For n = 10: epsi = 11,
// xplusi = 21, fni = 31 and sdi = 41. beta0i sits a fixed 4987 past sdi, so the blocks between
// them do not depend on n.
TEST(WorkPositions, AreTheLibrarysForTheRunsProblem) {
  for (int n : {1, 10, 9999, 10001}) {
    SCOPED_TRACE(n);
    const WorkPositions w = dwinf(n, 1, 70, 1, 10001, 1, true);
    EXPECT_EQ(w.deltai, 1);
    EXPECT_EQ(w.epsi, n + 1);
    EXPECT_EQ(w.xplusi, 2 * n + 1);
    EXPECT_EQ(w.fni, 3 * n + 1);
    EXPECT_EQ(w.sdi, 4 * n + 1);
    EXPECT_EQ(w.beta0i, 4 * n + 4988);
  }
  EXPECT_EQ(dwinf(10001, 1, 70, 1, 10001, 1, true).lwkmn, 1535920);
  const IworkPositions iw = diwinf(1, 70, 1);
  EXPECT_EQ(iw.nppi, 146);
  EXPECT_EQ(iw.niteri, 156);
  EXPECT_EQ(iw.nfevi, 157);
  EXPECT_EQ(iw.njevi, 158);
  EXPECT_EQ(iw.iranki, 160);
  EXPECT_EQ(iw.liwkmn, 161);
}

TEST(WorkPositions, MatchTheLibrarysOwnLayout) {
  // The library's own table of positions for a small problem (0-based in
  // its answer), read from the installed wrapper by a separate interpreter.
  const fs::path script = fs::temp_directory_path() / "odrpack-layout.py";
  std::ofstream(script) << R"(import numpy as np, tempfile, os
from scipy.odr import __odrpack
for job in (20, 22):
    d = tempfile.mkdtemp()
    x = np.linspace(0, 1, 7); y = 1 + 2 * x + 0.01 * np.sin(9 * x) + 0.003 * x * x
    r = __odrpack.odr(lambda b, x: b[0] + b[1] * x + b[2] * x * x, np.array([1., 2., 0.]), y, x,
                      we=np.ones(7), wd=np.ones(7), job=job - 20, errfile=d + '/e', full_output=1)
    ind = r[3]['work_ind']
    print(' '.join(str(ind[k] + 1) for k in ('delta', 'eps', 'xplus', 'fn', 'sd', 'vcv', 'rvar',
          'wss', 'betao', 'betac', 's', 'ss', 'fs', 'fjacb', 'we1', 'diff', 'delts', 'fjacd',
          'wrk1', 'wrk2', 'wrk7')), len(r[3]['work']), len(r[3]['iwork']), r[3]['iwork'][9 + 2])
)";
  const fs::path out = fs::temp_directory_path() / "odrpack-layout.txt";
  // A missing interpreter, NumPy or SciPy makes the script exit non-zero. The assertion then stops
  // the test before the empty output is parsed.
  ASSERT_EQ(std::system(("/usr/bin/python3.11 " + script.string() + " > " + out.string()).c_str()),
            0);
  std::istringstream lines(read_file(out));
  for (bool isodr : {true, false}) {
    const WorkPositions w = dwinf(7, 1, 3, 1, 7, 1, isodr);
    const IworkPositions iw = diwinf(1, 3, 1);
    // Without orthogonal distance, the last three ODR-only positions are compared as 1. The
    // library's table must then report index 0 for them.
    const std::vector<int> mine = {w.deltai,
                                   w.epsi,
                                   w.xplusi,
                                   w.fni,
                                   w.sdi,
                                   w.vcvi,
                                   w.rvari,
                                   w.wssi,
                                   w.beta0i,
                                   w.betaci,
                                   w.si,
                                   w.ssi,
                                   w.fsi,
                                   w.fjacbi,
                                   w.we1i,
                                   w.diffi,
                                   isodr ? w.deltsi : 1,
                                   isodr ? w.fjacdi : 1,
                                   isodr ? w.wrk1i : 1,
                                   w.wrk2i,
                                   w.wrk7i,
                                   w.lwkmn,
                                   iw.liwkmn};
    std::vector<int> library(mine.size());
    // Each pass consumes one printed line: 23 positions and sizes, then the free-parameter count.
    for (int& value : library) lines >> value;
    int free_parameters = 0;
    lines >> free_parameters;  // IWORK(NPPI) of the library, read at NPPI
    EXPECT_EQ(mine, library) << (isodr ? "orthogonal distance" : "ordinary least squares");
    EXPECT_EQ(free_parameters, 3);
    EXPECT_EQ(iw.nppi, 9 + 2 + 1);
  }
  fs::remove(script);
  fs::remove(out);
}

TEST(DescribeInfo, GivesTheLibrarysMeaning) {
  const std::pair<int, const char*> table[] = {
      {1, "sum of squares convergence"},
      {2, "parameter convergence"},
      {3, "both sum of squares and parameter convergence"},
      {4, "iteration limit reached"},
      {14, "problem is not full rank at solution; iteration limit reached"},
      {1001, "derivatives possibly not correct; sum of squares convergence"},
      {1012,
       "derivatives possibly not correct; problem is not full rank at solution; "
       "parameter convergence"},
      {10010, "NP < 1 or NP > N"},
      {20001, "LWORK and/or LIWORK too small"},
      {40000, "error in derivatives"},
      {50005, "the model rejected a parameter vector the library needed"},
      {60000, "numerical error detected"},
  };
  // Codes combine digits: 1012 joins the derivative warning, rank deficiency and parameter
  // convergence into one semicolon-separated text.
  for (const auto& [info, meaning] : table) EXPECT_EQ(describe_info(info), meaning) << info;
}

TEST(LibraryAvailable, IsTrueHere) {
  // On success, the reason string is left exactly as given.
  std::string why = "untouched";
  EXPECT_TRUE(library_available(why));
  EXPECT_EQ(why, "untouched");
}

// The shared objects mapped into this process whose paths contain part.
bool mapped(const std::string& part) {
  // Each line of /proc/self/maps names one mapping of this process, and a substring match on the
  // path is enough.
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

TEST(LibraryAvailable, LoadsTheWrapperWithNumPysCoreAloneAndNotThePackages) {
  std::string why;
  ASSERT_TRUE(library_available(why)) << why;
  EXPECT_TRUE(mapped("/scipy/odr/__odrpack."));
  EXPECT_TRUE(mapped("/numpy/core/_multiarray_umath."));
  // The reference BLAS, whatever the system's libblas.so.3 points to.
  EXPECT_TRUE(mapped("/blas/libblas.so.3"));
  // Loaded by the packages' own start: NumPy's linear algebra, SciPy's
  // callback support.
  EXPECT_FALSE(mapped("/numpy/linalg/_umath_linalg."));
  EXPECT_FALSE(mapped("/scipy/_lib/_ccallback_c."));
}

TEST(LibraryAvailable, ExplainsAMissingSciPy) {
  // A fresh process whose interpreter looks for SciPy where there is none.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        detail::PythonPaths paths = detail::installed_python_paths();
        paths.dist_packages = "/nonexistent/dist-packages";
        std::string reason;
        const bool ok = detail::start_library(paths, reason);
        std::string again;
        const bool still = library_available(again);  // the first outcome stays
        std::fprintf(stderr, "%d %d [%s] [%s]\n", ok, still, reason.c_str(), again.c_str());
        std::exit(ok || still || reason != again ? 1 : 0);
      },
      ::testing::ExitedWithCode(0),
      "0 0 \\[SciPy's ODRPACK for /usr/bin/python3.11 cannot be loaded \\(No module named "
      "'scipy'\\); install python3-scipy\\]");
}

TEST(Dodrc, RejectsSizesThatTheArraysCannotHold) {
  double beta[2] = {1.0, 2.0}, data[4] = {1, 2, 3, 4}, work[400] = {}, steps[4] = {-1.0};
  std::int32_t ifixb[2] = {1, 1}, ifixx[4] = {1, 1, 1, 1}, iwork[40] = {};
  // Every size below must be refused before any evaluation.
  ModelRoutine never = [](auto...) { ADD_FAILURE() << "the model must not be called"; };
  // The same small array serves as y, x and both weights, so only n, the leading dimensions and
  // lwork differ between calls.
  auto call = [&](std::int32_t n, std::int32_t ld, std::int32_t ld2, std::int32_t lwork) {
    std::int32_t info = -1;
    dodrc(never, n, 1, 2, 1, beta, data, ld, data, ld, data, ld, ld2, data, ld, ld2, ifixb, ifixx,
          ld, 20, 14, -1.0, -1.0, -1.0, 400, 0, 0, 0, steps, steps, ld, steps, steps, ld, work,
          lwork, iwork, 40, info);
    return info;
  };
  EXPECT_EQ(call(0, 4, 1, 400), 11010);  // N < 1 and NP > N
  EXPECT_EQ(call(4, 3, 1, 400), 21110);  // leading dimensions below N
  EXPECT_EQ(call(4, 4, 2, 400), 20100);  // weight matrices are not passed
  EXPECT_EQ(call(4, 4, 1, 100), 20001);  // WORK too short
  // The refused calls left beta unchanged.
  EXPECT_EQ(beta[0], 1.0);
}

}  // namespace
}  // namespace quorim::odrpack
