// DODRC over the installed library, with small models of the test's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "odrpack/odrpack.h"
#include "tests/odrpack/console_capture.h"

namespace quorim::odrpack {
namespace {

// Arrays are kLd long, more than the 25 data, so the library must honour the leading dimension.
constexpr int kLd = 40;  // leading dimension larger than N, as the run uses

// What the model routine did in the child, brought back as model memory.
struct CallLog {
  std::int32_t calls_by_ideval[3] = {0, 0, 0};  // IDEVAL 1, 10, 100
  std::int32_t other_ideval = 0;
  std::int32_t foreign_flags = 0;  // calls whose IFIXB/IFIXX were not the caller's
  // Counted by a hook each time it rejects a vector.
  std::int32_t rejected = 0;
  double last_beta[2] = {0, 0};
};

// y = b1 + b2 x on N data, X with errors too.  The model counts its calls in
// a CallLog and optionally rejects vectors, dies or throws.
struct LineFit {
  std::int32_t n = 25;
  std::array<double, 2> beta{1.0, 1.0};
  std::vector<double> x = std::vector<double>(kLd, 0.0), y = x, we = x, wd = x;
  std::vector<double> stpd = x, scld = x;
  std::array<std::int32_t, 2> ifixb{1, 1};
  std::vector<std::int32_t> ifixx = std::vector<std::int32_t>(kLd, 1);
  // A nonpositive first element asks the library for its own steps and scales.
  std::array<double, 2> stpb{-1.0, 0.0}, sclb{-1.0, 0.0};
  // Filled with -7 so the tests can see what the fit wrote and what it left.
  std::vector<double> work = std::vector<double>(2000, -7.0);
  std::vector<std::int32_t> iwork = std::vector<std::int32_t>(60, -7);
  std::int32_t info = -1;
  std::int32_t iprint = 2212, lunerr = 0, lunrpt = 0;
  CallLog log;
  std::function<void(const double*, std::int32_t, std::int32_t&)> hook;  // beta, ideval, istop

  // Points along t in [0, 1] with small sine and cosine offsets, so the line does not fit exactly;
  // we = 1 and wd = 4 weigh x more than y.
  LineFit() {
    for (int i = 0; i < n; ++i) {
      double t = i / double(n - 1);
      x[i] = t + 0.004 * std::sin(7.0 * i);
      y[i] = 2.0 + 3.0 * t + 0.01 * std::cos(5.0 * i);
      we[i] = 1.0;
      wd[i] = 4.0;
    }
    stpd[0] = -1.0;
    scld[0] = -1.0;
  }

  void fit() {
    // Counts the call, lets the hook set istop, and fills the requested outputs only when istop
    // stays 0.
    ModelRoutine fcn = [this](std::int32_t n_, std::int32_t, std::int32_t np, std::int32_t,
                              std::int32_t ldn, std::int32_t, std::int32_t ldnp, const double* b,
                              const double* xd, const std::int32_t* fb, const std::int32_t* fx,
                              std::int32_t ldifx, std::int32_t ideval, double* f, double* fjacb,
                              double* fjacd, std::int32_t& istop) {
      // Pointer identity shows the library passed the caller's own fixing arrays and leading
      // dimension.
      if (fb != ifixb.data() || fx != ifixx.data() || ldifx != kLd) ++log.foreign_flags;
      if (ideval == 1)
        ++log.calls_by_ideval[0];
      else if (ideval == 10)
        ++log.calls_by_ideval[1];
      else if (ideval == 100)
        ++log.calls_by_ideval[2];
      else
        ++log.other_ideval;
      log.last_beta[0] = b[0];
      log.last_beta[1] = b[1];
      istop = 0;
      if (hook) hook(b, ideval, istop);
      if (istop != 0) return;
      for (int i = 0; i < n_; ++i) {
        if (ideval % 10) f[i] = b[0] + b[1] * xd[i];
        // Column-major with leading dimension ldn: column 1 is the derivative by b1 (1), column 2
        // by b2 (x).
        if (ideval / 10 % 10) {
          fjacb[i] = 1.0;
          fjacb[i + ldn] = xd[i];
        }
        if (ideval / 100 % 10) fjacd[i] = b[1];
      }
      (void)np;
      (void)ldnp;
    };
    // The log is handed to dodrc as a shared region, so the counts the model made in the fit
    // process come back to this one.
    const SharedRegion regions[] = {{&log, sizeof log}};
    // The 20 comes back as the job word and 400 as the iteration limit, as the first test checks.
    dodrc(fcn, n, 1, 2, 1, beta.data(), y.data(), kLd, x.data(), kLd, we.data(), kLd, 1, wd.data(),
          kLd, 1, ifixb.data(), ifixx.data(), kLd, 20, 14, -1.0, -1.0, -1.0, 400, iprint, lunerr,
          lunrpt, stpb.data(), stpd.data(), kLd, sclb.data(), scld.data(), kLd, work.data(),
          static_cast<std::int32_t>(work.size()), iwork.data(),
          static_cast<std::int32_t>(iwork.size()), info, regions);
  }

  // Positions are 1-based, hence the -1 wherever they index work and iwork.
  WorkPositions w() const { return dwinf(n, 1, 2, 1, kLd, 1, true); }
  IworkPositions iw() const { return diwinf(1, 2, 1); }
};

// Orthogonal distance regression of a straight line with weights wd on x and
// we on y, solved independently: minimise sum we (y - a - b x)^2 / (1 + b^2
// we/wd) (the closed form of the orthogonal distance for equal weights).
std::array<double, 2> line_by_orthogonal_distance(const LineFit& fit) {
  // Only the first weights are read, which holds because every datum has the same weights; the
  // defaults give 0.25.
  const double ratio = fit.we[0] / fit.wd[0];
  double mx = 0, my = 0;
  for (int i = 0; i < fit.n; ++i) {
    mx += fit.x[i];
    my += fit.y[i];
  }
  mx /= fit.n;
  my /= fit.n;
  double sxx = 0, syy = 0, sxy = 0;
  for (int i = 0; i < fit.n; ++i) {
    sxx += (fit.x[i] - mx) * (fit.x[i] - mx);
    syy += (fit.y[i] - my) * (fit.y[i] - my);
    sxy += (fit.x[i] - mx) * (fit.y[i] - my);
  }
  // Deming regression with error-variance ratio delta = var(y)/var(x) = wd/we.
  const double delta = 1.0 / ratio;
  // Positive root of the Deming slope equation sxy·b² + (delta·sxx - syy)·b - delta·sxy = 0; the
  // intercept follows through the means.
  const double b = (syy - delta * sxx +
                    std::sqrt((syy - delta * sxx) * (syy - delta * sxx) + 4 * delta * sxy * sxy)) /
                   (2 * sxy);
  return {my - b * mx, b};
}

TEST(Dodrc, FitsALineAndLaysOutTheWorkArraysAsDocumented) {
  LineFit fit;
  fit.fit();
  ASSERT_GE(fit.info, 1);
  // Only info 1 to 3 is accepted as a finished fit; describe_info explains any other code.
  ASSERT_LE(fit.info, 3) << describe_info(fit.info);
  const auto expected = line_by_orthogonal_distance(fit);
  EXPECT_NEAR(fit.beta[0], expected[0], 1e-7);
  EXPECT_NEAR(fit.beta[1], expected[1], 1e-7);

  const WorkPositions w = fit.w();
  const IworkPositions iw = fit.iw();
  const double* work = fit.work.data();
  for (int i = 0; i < fit.n; ++i) {
    const double delta = work[w.deltai - 1 + i];
    const double corrected = work[w.xplusi - 1 + i];
    const double fitted = work[w.fni - 1 + i];
    // Each corrected x must be x plus its delta, the fitted value the line at that corrected x,
    // and eps the fitted value minus y.
    EXPECT_NEAR(corrected, fit.x[i] + delta, 1e-12);
    EXPECT_NEAR(fitted, fit.beta[0] + fit.beta[1] * corrected, 1e-9);
    EXPECT_NEAR(work[w.epsi - 1 + i], fitted - fit.y[i], 1e-9);
  }
  // The starting values 1 and 1 are kept apart from the fitted beta.
  EXPECT_EQ(work[w.beta0i - 1], 1.0);
  EXPECT_EQ(work[w.beta0i], 1.0);
  EXPECT_GT(work[w.sdi - 1], 0.0);
  EXPECT_GT(work[w.sdi], 0.0);
  EXPECT_GT(work[w.vcvi - 1], 0.0);
  // After the starting values WORK keeps what it held: the library's
  // scratch stays with the fit process.
  for (std::int32_t k = w.beta0i - 1 + 2; k < static_cast<std::int32_t>(fit.work.size()); ++k) {
    ASSERT_EQ(work[k], -7.0) << "WORK(" << k + 1 << ")";
  }

  const std::int32_t* iwork = fit.iwork.data();
  // Number of free parameters, 2 with nothing fixed.
  EXPECT_EQ(iwork[iw.nppi - 1], 2);
  EXPECT_GE(iwork[iw.niteri - 1], 1);
  // Each iteration needs at least one evaluation, and trial steps add more.
  EXPECT_GT(iwork[iw.nfevi - 1], iwork[iw.niteri - 1]);
  EXPECT_GE(iwork[iw.njevi - 1], 1);
  EXPECT_EQ(iwork[iw.iranki - 1], 0);
  EXPECT_EQ(iwork[iw.maxiti - 1], 400);
  EXPECT_EQ(iwork[iw.jobi - 1], 20);

  // The model was called only with the split requests and with the caller's
  // own fixing arrays; its memory came back from the child.
  EXPECT_GT(fit.log.calls_by_ideval[0], 0);
  EXPECT_GT(fit.log.calls_by_ideval[1], 0);
  EXPECT_GT(fit.log.calls_by_ideval[2], 0);
  EXPECT_EQ(fit.log.other_ideval, 0);
  EXPECT_EQ(fit.log.foreign_flags, 0);
}

TEST(Dodrc, FixedParametersKeepTheirValues) {
  LineFit fit;
  fit.beta = {2.5, 1.0};
  fit.ifixb = {0, 1};
  fit.fit();
  ASSERT_LE(fit.info, 3) << describe_info(fit.info);
  // Exact equality: a fixed parameter must not move even by rounding.
  EXPECT_EQ(fit.beta[0], 2.5);
  EXPECT_NE(fit.beta[1], 1.0);
  EXPECT_EQ(fit.iwork[fit.iw().nppi - 1], 1);
}

// Checks that the arrays look like a fit stopped at its start: zero deltas, eps, fitted values and
// deviations, corrected x equal to x, the starting values kept, no iterations and the given count
// of free parameters.
void expect_no_result(const LineFit& fit, const std::array<double, 2>& start,
                      std::int32_t info = 50005, std::int32_t free_parameters = 2) {
  EXPECT_EQ(fit.info, info);
  EXPECT_EQ(fit.beta, start);
  const WorkPositions w = fit.w();
  for (int i = 0; i < fit.n; ++i) {
    EXPECT_EQ(fit.work[w.deltai - 1 + i], 0.0);
    EXPECT_EQ(fit.work[w.epsi - 1 + i], 0.0);
    EXPECT_EQ(fit.work[w.xplusi - 1 + i], fit.x[i]);
    EXPECT_EQ(fit.work[w.fni - 1 + i], 0.0);
  }
  EXPECT_EQ(fit.work[w.sdi - 1], 0.0);
  EXPECT_EQ(fit.work[w.beta0i - 1], start[0]);
  EXPECT_EQ(fit.work[w.beta0i], start[1]);
  EXPECT_EQ(fit.iwork[fit.iw().niteri - 1], 0);
  EXPECT_EQ(fit.iwork[fit.iw().nppi - 1], free_parameters);
}

// A fit that the library refuses gets the arrays of a fit without a result,
// not the wrapper's unfilled ones, and keeps its own code.
TEST(Dodrc, ARefusedFitIsLaidOutAsOneStoppedAtItsStart) {
  // Both a fit with every parameter fixed and one with a single datum are refused with 10010, and
  // the free-parameter count differs between them (0 against 2).
  LineFit all_fixed;
  all_fixed.beta = {0.5, 0.25};
  all_fixed.ifixb = {0, 0};
  all_fixed.fit();
  expect_no_result(all_fixed, {0.5, 0.25}, 10010, 0);

  LineFit one_datum;
  one_datum.n = 1;
  one_datum.beta = {0.5, 0.25};
  one_datum.fit();
  expect_no_result(one_datum, {0.5, 0.25}, 10010, 2);
}

using Hook = std::function<void(const double*, std::int32_t, std::int32_t&)>;

TEST(Dodrc, AFitWithoutResultIsFollowedByAGoodOneInTheSameProcess) {
  LineFit good;
  good.fit();
  ASSERT_LE(good.info, 3);

  struct Case {
    const char* what;
    Hook hook;
  };
  // The first hook rejects every call, the second only the calls for parameter derivatives.
  const Case cases[] = {
      {"starting values rejected",
       [](const double*, std::int32_t, std::int32_t& istop) { istop = 1; }},
      {"derivatives at the start rejected",
       [](const double*, std::int32_t ideval, std::int32_t& istop) { istop = ideval == 10; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineFit failing;
    failing.beta = {0.5, 0.25};
    failing.hook = c.hook;
    // The library must print nothing for a fit without result.
    EXPECT_EQ(quorim::testing::console_output_of([&] { failing.fit(); }), "");
    expect_no_result(failing, {0.5, 0.25});

    LineFit again;
    again.fit();
    EXPECT_EQ(again.info, good.info);
    EXPECT_EQ(again.beta, good.beta);
    // The same info, beta and whole work array show that the failed fit left nothing behind for
    // the next one.
    EXPECT_EQ(again.work, good.work);
  }
}

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
 public:
  // A null value leaves the variable as it is, and the former value is kept for the destructor.
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) setenv(name, value, 1);
  }
  ~ScopedEnvironment() {
    // A variable that had no value before is removed again.
    if (old_.empty()) {
      unsetenv(name_);
    } else {
      setenv(name_, old_.c_str(), 1);
    }
  }
  // Not copyable, so the variable is restored only once.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::string old_;
};

TEST(Dodrc, AFitThatCannotBeCarriedOutThrowsAndLeavesTheArraysAlone) {
  struct Case {
    const char* tmpdir;  // nullptr: as it is
    Hook hook;
    const char* reason;
  };
  // The first two cases make the temporary directory unusable; the others make the model kill, end
  // or throw from inside the fit process.
  const Case cases[] = {
      {"/nonexistent", nullptr, "no temporary directory"},
      {"/proc", nullptr, "no temporary directory"},  // no folder can be made there
      {nullptr, [](const double*, std::int32_t, std::int32_t&) { raise(SIGKILL); },
       "the fit process was killed by signal 9"},
      {nullptr, [](const double*, std::int32_t, std::int32_t&) { raise(SIGTERM); },
       "the fit process was killed by signal 15"},
      {nullptr, [](const double*, std::int32_t, std::int32_t&) { _exit(0); },
       "the fit process ended without its results"},
      {nullptr,
       [](const double*, std::int32_t, std::int32_t&) { throw std::runtime_error("model"); },
       "the model routine failed"},
  };
  LineFit good;
  good.fit();
  ASSERT_LE(good.info, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    LineFit failing;
    failing.beta = {0.5, 0.25};
    failing.hook = c.hook;
    std::string reason;
    EXPECT_EQ(quorim::testing::console_output_of([&] {
                // Set inside the captured call, so TMPDIR is restored before the captured output
                // is compared.
                ScopedEnvironment tmpdir("TMPDIR", c.tmpdir);
                try {
                  failing.fit();
                } catch (const FitNotCarriedOut& failure) {
                  reason = failure.what();
                }
              }),
              "");
    EXPECT_EQ(reason, c.reason);
    // info stays -1, and beta, work and iwork keep their prefill, so a fit that could not be
    // carried out writes nothing.
    EXPECT_EQ(failing.info, -1);
    EXPECT_EQ(failing.beta, (std::array<double, 2>{0.5, 0.25}));
    EXPECT_EQ(failing.work, std::vector<double>(failing.work.size(), -7.0));
    EXPECT_EQ(failing.iwork, std::vector<std::int32_t>(failing.iwork.size(), -7));
  }
  // A good fit afterwards must give the same beta and work as before the failures.
  LineFit again;
  again.fit();
  EXPECT_EQ(again.beta, good.beta);
  EXPECT_EQ(again.work, good.work);
}

TEST(Dodrc, VectorsRejectedDuringTheIterationsOnlyShortenTheStep) {
  LineFit plain;
  plain.beta = {0.0, 0.1};
  plain.fit();
  ASSERT_LE(plain.info, 3);

  // Reject the first trial steps of the iterations (the derivative check
  // stays close to the starting values).
  for (std::int32_t rejections : {1, 3}) {
    SCOPED_TRACE(rejections);
    LineFit fit;
    fit.beta = {0.0, 0.1};
    fit.hook = [&fit, rejections](const double* b, std::int32_t ideval, std::int32_t& istop) {
      // Only value calls more than 1e-3 from the starting b2 are rejected, which spares the
      // derivative check near the start, and at most the given number of them.
      if (ideval == 1 && std::abs(b[1] - 0.1) > 1e-3 && fit.log.rejected < rejections) {
        istop = 1;
        ++fit.log.rejected;
      }
    };
    fit.fit();
    EXPECT_EQ(fit.log.rejected, rejections);
    ASSERT_LE(fit.info, 3) << fit.info << ": " << describe_info(fit.info);
    EXPECT_NEAR(fit.beta[0], plain.beta[0], 1e-7);
    EXPECT_NEAR(fit.beta[1], plain.beta[1], 1e-7);
    // Same solution, but more evaluations, because each rejected vector is followed by a shorter
    // step.
    EXPECT_GT(fit.iwork[fit.iw().nfevi - 1], plain.iwork[plain.iw().nfevi - 1]);
  }
}

}  // namespace
}  // namespace quorim::odrpack
