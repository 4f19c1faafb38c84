/*
 * Tests TitrationModel, the routine that fills values f, parameter derivatives fjacb and volume
 * derivatives fjacd for a fixture task. plain_derivatives rebuilds the expected forward
 * differences on a copy of the derived state, and most tests compare against it bit for bit;
 * central_difference gives a looser reference checked within a tolerance. Other tests cover how
 * the ideval digits choose outputs, rejection of negative values leaving state and outputs
 * untouched, zero columns for fixed slots and the fallback steps. They also show that thread
 * counts change no bit and that latest values and roots are reused only when inputs allow it.
 */
#include "model/titration_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "model/curve_potential.h"
#include "model_fixture.h"

namespace quorim::model {
namespace {

using testing::call_model;
using testing::mixed_task;
using testing::Outputs;
using testing::Task;

// Raw bytes of the whole state, so a test can show that a rejected call changed no byte of it.
std::vector<unsigned char> bytes_of(const ModelState& state) {
  std::vector<unsigned char> bytes(sizeof state);
  std::memcpy(bytes.data(), &state, sizeof state);
  return bytes;
}

// Returns a tenth of the smallest nonzero magnitude among the first n values, or 0 when all are
// zero; {0, -0.5, 0.001} gives 0.0001.
double smallest_magnitude_over_ten(const double* values, int n) {
  double smallest = 0.0;
  for (int k = 0; k < n; ++k) {
    const double a = std::fabs(values[k]);
    // Zero entries are skipped, and smallest == 0 means none has been found yet.
    if (a > 0.0 && (smallest == 0.0 || a < smallest)) smallest = a;
  }
  return smallest / 10.0;
}

// The derivatives of the plain algorithm: every fitted slot other than 2, 3,
// 4 and 6 by a full forward difference, the slots of other curves included.
Outputs plain_derivatives(Task task) {
  const int n = task.n();
  Outputs out(n);
  // The state must be derived from the table first, so that par and the constants computed from
  // it, such as kw, match the trial vector.
  task.derive();
  ModelState& s = task.state;
  const double fd = s.fd_step;
  // The parameter fallback scale looks at every slot, fixed ones included.
  const double beta_fallback = smallest_magnitude_over_ten(task.table.values(), kParameterCount);
  std::vector<double> free_volumes;
  // Exact volumes (ifixx 0) enter as 0 and so never set the volume scale.
  for (int i = 0; i < n; ++i) free_volumes.push_back(task.ifixx[i] != 0 ? task.x[i] : 0.0);
  const double x_fallback = smallest_magnitude_over_ten(free_volumes.data(), n);
  for (int i = 1; i <= n; ++i) {
    const int c = task.curve_of[i - 1];
    const double x = task.x[i - 1];
    // Baseline potential of datum i at the unstepped state; every difference for this datum is
    // taken from it.
    const double f0 = curve_potential(s, x, c, i);
    const double h0 = s.h_point[i - 1];
    for (int k = 1; k <= kParameterCount; ++k) {
      double entry;
      // A fixed slot gets exactly 0, whatever the model would give.
      if (task.table.flag(k) == 0) {
        entry = 0.0;
      } else if (k == slot::E0) {
        entry = 1.0;
      } else if (k == slot::slope) {
        entry = s.lgh_point[i - 1];
      } else if (k == slot::JH) {
        entry = std::pow(h0, s.par[slot::x_JH - 1]);
      } else if (k == slot::JOH) {
        entry = std::pow(s.kw / h0, s.par[slot::y_JOH - 1]);
      } else {
        // The whole state is saved so the stepped slot and every constant derived from it are
        // undone afterwards, and each slot's difference starts from the same state.
        const ModelState saved = s;
        const double p = s.par[k - 1];
        // Relative step |p|·fd, so p = -2 is stepped by 2·fd; a zero value uses the fallback scale
        // times fd instead.
        const double step = p == 0.0 ? beta_fallback * fd : std::fabs(p) * fd;
        s.par[k - 1] = p + step;
        // curve_potential reads the derived constants, not only par, so a stepped pKw, carbonate
        // or acid slot must refresh its power of ten.
        if (k == slot::pKw) s.kw = std::pow(10.0, -s.par[k - 1]);
        if (k == slot::lgB1_CO3) s.k1_co3 = std::pow(10.0, s.par[k - 1]);
        if (k == slot::lgB2_CO3) s.b2_co3 = std::pow(10.0, s.par[k - 1]);
        // Acid slots acid(1) to acid(n_acid) map to beta_a indices 0 to n_acid-1; acid slots
        // beyond n_acid are stepped without changing any constant.
        if (k >= slot::acid(1) && k <= slot::acid(s.n_acid)) {
          s.beta_a[k - slot::acid(1)] = std::pow(10.0, s.par[k - 1]);
        }
        entry = (curve_potential(s, x, c, i) - f0) / step;
        s = saved;
      }
      // Column-major with leading dimension n: datum i, slot k sits at (i-1) + (k-1)n.
      out.fjacb[(i - 1) + (k - 1) * n] = entry;
    }
    // Same rule for the volume: relative step, or the volume fallback scale when x is 0.
    const double step = x == 0.0 ? x_fallback * fd : std::fabs(x) * fd;
    // s has been restored after each slot, so the volume difference starts from the unstepped
    // state.
    out.fjacd[i - 1] = (curve_potential(s, x + step, c, i) - f0) / step;
  }
  return out;
}

TEST(TitrationModel,
     SkippedSlotsOfOtherCurvesLeaveTheDerivativesBitForBitThoseOfThePlainAlgorithm) {
  // Run with and without carbonate, so that both ways of solving curve 1 are compared.
  for (double c_co3 : {0.0, 0.002}) {
    Task task = mixed_task(c_co3);
    // TH0(1) = 0 and x[0] = 0 force both fallback scales into the comparison.
    task.table.value(slot::TH0(1)) = 0.0;  // stepped by the fallback scale
    task.x[0] = 0.0;
    Outputs model(task.n());
    ASSERT_EQ(call_model(task, 110, model), 0);
    const Outputs plain = plain_derivatives(task);
    // Byte comparison of every entry: equal values with different bits would fail.
    EXPECT_EQ(std::memcmp(model.fjacb.data(), plain.fjacb.data(), model.fjacb.size() * 8), 0);
    EXPECT_EQ(std::memcmp(model.fjacd.data(), plain.fjacd.data(), model.fjacd.size() * 8), 0);
    // The comparison covers entries that are not 0.
    EXPECT_NE(model.jacb(task.n(), 1, slot::TH0(1)), 0.0);
    EXPECT_NE(model.fjacd[0], 0.0);
  }
}

// Central difference of the potential of datum i in slot k (k = 0: the
// volume), with the derived constants following the raised slot.
double central_difference(const Task& task, int i, int k) {
  // A copy, so raising one slot never leaks into the caller's task.
  Task raised = task;
  const double base = k == 0 ? task.x[i - 1] : task.table.value(k);
  // Step of 1e-5 relative, or 1e-5 absolute for a zero base; base 0.1 gives d = 1e-6.
  const double d = 1e-5 * (base == 0.0 ? 1.0 : std::fabs(base));
  double e[2];
  for (int side = 0; side < 2; ++side) {
    const double value = base + (side == 0 ? d : -d);
    if (k == 0)
      raised.x[i - 1] = value;
    else
      raised.table.value(k) = value;
    // Deriving after each raise lets kw, the carbonate and acid constants follow the raised slot.
    raised.derive();
    e[side] = curve_potential(raised.state, raised.x[i - 1], task.curve_of[i - 1], i);
  }
  // Central difference (e(+d) - e(-d)) / 2d.
  return (e[0] - e[1]) / (2 * d);
}

TEST(TitrationModel, DerivativesAgreeWithCentralDifferencesAlsoPastTheEquivalencePoint) {
  // Without carbonate curve 1 is a strong acid solved in closed form; its
  // last seven data lie past the equivalence point.
  for (double c_co3 : {0.0, 0.002}) {
    // Done for both carbonate settings, so that curve 1 is checked both with the closed-form solve
    // and without it.
    Task task = mixed_task(c_co3);
    Outputs out(task.n());
    ASSERT_EQ(call_model(task, 111, out), 0);
    const int n = task.n();
    for (int i = 1; i <= n; ++i) {
      const double f0 = out.f[i - 1];
      for (int k = 0; k <= kParameterCount; ++k) {
        // Fixed slots are skipped; k = 0, the volume, is always checked.
        if (k > 0 && task.table.flag(k) == 0) continue;
        const double derivative = k == 0 ? out.fjacd[i - 1] : out.jacb(n, i, k);
        const double expected = central_difference(task, i, k);
        // What rounding of f0 and the bisection's stop test leave after a
        // relative step of 1e-9.
        const double base = k == 0 ? task.x[i - 1] : task.table.value(k);
        // For example f0 = 40 and base = 0.1 give 1e-13 · 100 / 1e-10 = 0.1 of added tolerance; a
        // smaller base widens it.
        const double noise = 1e-13 * (std::fabs(f0) + 60.0) / (1e-9 * std::fabs(base));
        EXPECT_NEAR(derivative, expected, 1e-5 * std::fabs(expected) + noise)
            << "datum " << i << " slot " << k << " carbonate " << c_co3;
      }
    }
  }
}

TEST(TitrationModel, RejectsANegativeValueInAnyOfTheTestedSlotsWithoutTouchingAnything) {
  // Every slot listed here must reject any negative value: pKw, C_base, C_CO3 and V0 and TA0 of
  // every curve up to kCurveCapacity.
  std::vector<int> tested = {slot::pKw, slot::C_base, slot::C_CO3};
  for (int k = 1; k <= kCurveCapacity; ++k) {
    tested.push_back(slot::V0(k));
    tested.push_back(slot::TA0(k));
  }
  for (int k : tested) {
    Task task = mixed_task();
    Outputs first(task.n());
    // An accepted call first, so the state holds a known result to compare against.
    ASSERT_EQ(call_model(task, 1, first), 0);
    const std::vector<unsigned char> state = bytes_of(task.state);
    // Outputs are prefilled with 1234.5 so that any write by the rejected call shows.
    Outputs out(task.n(), 1234.5);
    const Outputs untouched = out;
    const double accepted = task.table.value(k);
    // The negative value closest to zero, showing that no magnitude is small enough to pass.
    task.table.value(k) = -1e-300;
    // Return value 1 marks the rejection.
    EXPECT_EQ(call_model(task, 111, out), 1) << "slot " << k;
    EXPECT_TRUE(bytes_of(task.state) == state) << "slot " << k;
    EXPECT_TRUE(out.f == untouched.f && out.fjacb == untouched.fjacb &&
                out.fjacd == untouched.fjacd)
        << "slot " << k;
    // Zero itself is accepted, so only strictly negative values are refused.
    task.table.value(k) = 0.0;
    EXPECT_EQ(call_model(task, 1, out), 0) << "slot " << k;
    // Restored so the next tested slot starts from the accepted task.
    task.table.value(k) = accepted;
  }
}

// Derivative-only calls (10, 100, 110) must leave h_point and lgh_point from the latest value call
// as they were, while still deriving the constants of the new vector.
TEST(TitrationModel, DerivativeCallsLeaveThePerDatumResultsBitForBit) {
  for (int ideval : {10, 100, 110}) {
    Task task = mixed_task();
    Outputs out(task.n());
    ASSERT_EQ(call_model(task, 1, out), 0);
    const auto h = task.state.h_point;
    const auto lgh = task.state.lgh_point;
    // A new trial vector whose values would move every datum's [H+].
    task.table.value(slot::C_base) = 0.1003;
    task.table.value(slot::pKw) = 13.9;
    ASSERT_EQ(call_model(task, ideval, out), 0);
    EXPECT_TRUE(task.state.h_point == h) << ideval;
    EXPECT_TRUE(task.state.lgh_point == lgh) << ideval;
    // The derived constants belong to the trial vector, bit for bit.
    EXPECT_EQ(task.state.kw, std::pow(10.0, -13.9));
    EXPECT_EQ(task.state.k1_co3, std::pow(10.0, 10.0));
    EXPECT_EQ(task.state.beta_a[1], std::pow(10.0, 11.16));
    EXPECT_EQ(task.state.beta_a[3], 0.0);
    EXPECT_EQ(task.state.par[slot::C_base - 1], 0.1003);
    // A later value call does move h_point, so the equalities above were not because the results
    // ignore the new vector.
    ASSERT_EQ(call_model(task, 1, out), 0);
    EXPECT_NE(task.state.h_point[5], h[5]);
  }
}

TEST(TitrationModel, IdevalDigitsChooseTheOutputsAndNothingBeyondTheDataIsWritten) {
  struct Case {
    int ideval;
    bool values, parameters, volumes;
  };
  // The ones digit asks for values, the tens digit for parameter derivatives and the hundreds
  // digit for volume derivatives; ideval 3 shows that any nonzero ones digit asks for values.
  const Case cases[] = {{1, true, false, false},  {3, true, false, false},
                        {10, false, true, false}, {100, false, false, true},
                        {110, false, true, true}, {111, true, true, true}};
  Task task = mixed_task();
  const int n = task.n();
  // Fixing Shft(3) puts a zero column into the reference.
  task.table.flag(slot::Shft(3)) = 0;
  Outputs reference(n);
  ASSERT_EQ(call_model(task, 111, reference), 0);
  // Rows beyond N, parameter columns beyond NP, a second volume column and
  // a second response layer.
  const int ldn = n + 3, ldnp = kParameterCount + 2, ldm = 2, nq = 2;
  // Marks every entry the call is not allowed to write.
  const double sentinel = -999.25;
  for (const Case& test : cases) {
    std::vector<double> f(ldn * nq, sentinel), fjacb(ldn * ldnp * nq, sentinel),
        fjacd(ldn * ldm * nq, sentinel);
    std::int32_t istop = -1;
    TitrationModel model(task.state, task.curve_of);
    model.evaluate(n, 1, kParameterCount, nq, ldn, ldm, ldnp, task.table.values(), task.x.data(),
                   task.table.flags(), task.ifixx.data(), n, test.ideval, f.data(), fjacb.data(),
                   fjacd.data(), istop);
    ASSERT_EQ(istop, 0);
    // The expected entries do not depend on the layer l: both response layers must hold the
    // single-response results, while rows past n, columns past kParameterCount and volume columns
    // past the first keep the sentinel.
    for (int l = 0; l < nq; ++l) {
      for (int i = 1; i <= ldn; ++i) {
        const bool datum = i <= n;
        const double fv = f[(i - 1) + l * ldn];
        EXPECT_EQ(fv, datum && test.values ? reference.f[i - 1] : sentinel) << test.ideval;
        for (int k = 1; k <= ldnp; ++k) {
          // Layer l starts ldn·ldnp entries after layer l-1; i = 2, k = 3, l = 1 is index 1 +
          // 2·ldn + ldn·ldnp.
          const double b = fjacb[(i - 1) + (k - 1) * ldn + l * ldn * ldnp];
          const bool written = datum && test.parameters && k <= kParameterCount;
          EXPECT_EQ(b, written ? reference.jacb(n, i, k) : sentinel) << test.ideval;
        }
        for (int j = 1; j <= ldm; ++j) {
          const double d = fjacd[(i - 1) + (j - 1) * ldn + l * ldn * ldm];
          const bool written = datum && test.volumes && j == 1;
          EXPECT_EQ(d, written ? reference.fjacd[i - 1] : sentinel) << test.ideval;
        }
      }
    }
  }
}

TEST(TitrationModel, FixedSlotsGetZeroInEveryRowTheElectrodeSlotsIncluded) {
  Task task = mixed_task();
  const int n = task.n();
  // The electrode slots are listed too, because their entries are closed-form and would otherwise
  // not be 0.
  const int fixed[] = {slot::pKw,    slot::E0,    slot::slope,  slot::JH,     slot::JOH,
                       slot::C_base, slot::V0(1), slot::TA0(2), slot::Shft(3)};
  Outputs fitted(n);
  ASSERT_EQ(call_model(task, 10, fitted), 0);
  for (int k : fixed) task.table.flag(k) = 0;
  Outputs out(n);
  ASSERT_EQ(call_model(task, 10, out), 0);
  for (int k : fixed) {
    for (int i = 1; i <= n; ++i) {
      if (k == slot::E0 || k == slot::slope || k == slot::JH || k == slot::JOH) {
        // The fitted run proves that these columns are nonzero while the slots are free, so the
        // zeros below come from the flags.
        EXPECT_NE(fitted.jacb(n, i, k), 0.0) << "datum " << i << " slot " << k;
      }
      EXPECT_EQ(out.jacb(n, i, k), 0.0) << "datum " << i << " slot " << k;
    }
  }
}

TEST(TitrationModel, ZeroValuesAndVolumesAreSteppedByTheFallbackScales) {
  Task task = mixed_task();
  const int n = task.n();
  task.table.value(slot::TH0(1)) = 0.0;
  task.x[0] = 0.0;
  // A smaller volume that is exact does not set the volume scale.
  task.x[1] = 0.01;
  task.ifixx[1] = 0;
  Outputs out(n);
  ASSERT_EQ(call_model(task, 110, out), 0);
  // Smallest nonzero |value| is TH0 of curve 3 (0.001).
  const double fd = task.state.fd_step;
  // A tenth of 0.001, times the relative step, is the step the model must take for the zero
  // TH0(1).
  const double beta_step = 0.001 / 10 * fd;
  double smallest_free = 1e300;
  for (int i = 1; i <= n; ++i) {
    // Only free, nonzero volumes set the volume scale; the exact 0.01 is left out.
    if (task.ifixx[i - 1] != 0 && task.x[i - 1] != 0.0) {
      smallest_free = std::min(smallest_free, task.x[i - 1]);
    }
  }
  // The exact volume is smaller than every free one, so counting it would change x_step and fail
  // the comparison.
  ASSERT_GT(smallest_free, task.x[1]);
  const double x_step = smallest_free / 10 * fd;
  Task probe = task;
  probe.derive();
  const double f0 = curve_potential(probe.state, 0.0, 1, 1);
  // TH0 has no derived constant, so setting par alone reproduces the model's stepped state.
  probe.state.par[slot::TH0(1) - 1] = beta_step;
  EXPECT_EQ(out.jacb(n, 1, slot::TH0(1)),
            (curve_potential(probe.state, 0.0, 1, 1) - f0) / beta_step);
  // Deriving again restores par before the volume step is applied.
  probe.derive();
  EXPECT_EQ(out.fjacd[0], (curve_potential(probe.state, x_step, 1, 1) - f0) / x_step);

  // With every volume exact there is no volume scale; the step of a zero
  // volume falls back to the relative step itself.
  for (auto& free_volume : task.ifixx) free_volume = 0;
  ASSERT_EQ(call_model(task, 100, out), 0);
  EXPECT_EQ(out.fjacd[0], (curve_potential(probe.state, fd, 1, 1) - f0) / fd);
  // A zero volume scale must not give a zero step and so a division by zero.
  EXPECT_TRUE(std::isfinite(out.fjacd[0]));
}

// The mixed task with each datum copied at slightly larger volumes: with
// the default copies every kind of call has work for several threads.
Task dense_task(int copies = 30) {
  // Datum i is repeated copies times at x·(1 + 0.01r), r from 0, so with 30 copies a volume of 2
  // becomes 2.00 to 2.58; the copies of one datum stay together.
  Task task = mixed_task();
  // Copied before the clearing below, as the source of the original data.
  const Task sparse = task;
  task.x.clear();
  task.ifixx.clear();
  for (int i = 0; i < sparse.n(); ++i) {
    for (int r = 0; r < copies; ++r)
      task.add_datum(sparse.curve_of[i], sparse.x[i] * (1.0 + 0.01 * r));
  }
  return task;
}

struct Call {
  std::vector<double> f, fjacb, fjacd, h, lgh;
  int fewest_threads = 0;  // that served one of the calls
};

// Values, then both kinds of derivatives apart (as the library's wrapper
// asks for them), then both at once at another vector.
Call run_calls(const Task& start, int threads) {
  // Each run uses its own model on a copy, so a run starts without any result from an earlier run.
  Task task = start;
  TitrationModel model(task.state, task.curve_of, threads);
  const int n = task.n();
  Outputs a(n), b(n);
  int fewest_threads = threads;
  auto call = [&](int ideval, Outputs& out) {
    EXPECT_EQ(call_model(model, task, ideval, out), 0);
    // Keeps the smallest thread count any call used, which the test needs to be above 1.
    fewest_threads = std::min(fewest_threads, model.latest_call_threads());
  };

  // The value call is made first, then the two derivative calls at the same vector, then a full
  // call at a changed pKw.
  call(1, a);
  call(10, a);
  call(100, a);
  task.table.value(slot::pKw) = 13.85;
  call(111, b);
  // Results of a come first, then those of b, so the second half of fjacb belongs to the pKw 13.85
  // call.
  Call result{a.f, a.fjacb, a.fjacd, {}, {}, fewest_threads};
  result.f.insert(result.f.end(), b.f.begin(), b.f.end());
  result.fjacb.insert(result.fjacb.end(), b.fjacb.begin(), b.fjacb.end());
  result.fjacd.insert(result.fjacd.end(), b.fjacd.begin(), b.fjacd.end());
  // The per-datum results are those left after the last call.
  result.h.assign(task.state.h_point.begin(), task.state.h_point.begin() + n);
  result.lgh.assign(task.state.lgh_point.begin(), task.state.lgh_point.begin() + n);
  return result;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(TitrationModel, ThreadsChangeNoBitOfTheValuesDerivativesOrPerDatumResults) {
  const Task task = dense_task();
  const Call one = run_calls(task, 1);
  for (int threads : {2, 3, 8}) {
    const Call many = run_calls(task, threads);
    // Proves every call really split its work, otherwise the bit comparison would prove nothing.
    EXPECT_GT(many.fewest_threads, 1) << threads;
    EXPECT_TRUE(same_bits(many.f, one.f)) << threads;
    EXPECT_TRUE(same_bits(many.fjacb, one.fjacb)) << threads;
    EXPECT_TRUE(same_bits(many.fjacd, one.fjacd)) << threads;
    EXPECT_TRUE(same_bits(many.h, one.h)) << threads;
    EXPECT_TRUE(same_bits(many.lgh, one.lgh)) << threads;
  }
  // And one thread agrees with the plain algorithm.
  Task plain_task = task;
  plain_task.table.value(slot::pKw) = 13.85;
  const Outputs plain = plain_derivatives(plain_task);
  // The second half is the 111 call at pKw 13.85, the same vector plain_task uses.
  const std::size_t half = one.fjacb.size() / 2;
  EXPECT_EQ(std::memcmp(one.fjacb.data() + half, plain.fjacb.data(), half * sizeof(double)), 0);
}

// A call starts threads only for work that pays for their wake-up: each
// kind of call on a small task runs on the calling thread alone.
TEST(TitrationModel, SmallCallsRunOnTheCallingThreadAlone) {
  constexpr int kThreads = 8;
  // The small mixed task must stay on the calling thread for every ideval; the dense one must
  // spread without exceeding kThreads.
  for (const auto& [name, start, small] :
       {std::tuple{"small", mixed_task(), true}, std::tuple{"dense", dense_task(), false}}) {
    Task task = start;
    TitrationModel model(task.state, task.curve_of, kThreads);
    Outputs out(task.n());
    for (int ideval : {1, 10, 100, 111}) {
      ASSERT_EQ(call_model(model, task, ideval, out), 0);
      const int threads = model.latest_call_threads();
      if (small) {
        EXPECT_EQ(threads, 1) << name << " IDEVAL " << ideval;
      } else {
        EXPECT_GT(threads, 1) << name << " IDEVAL " << ideval;
        EXPECT_LE(threads, kThreads) << name << " IDEVAL " << ideval;
      }
    }
  }
}

// A derivative call at exactly the inputs of the latest value call takes its
// values from that call; any change of the inputs makes it evaluate them.
TEST(TitrationModel, DerivativeCallsReuseTheLatestValuesOnlyAtIdenticalInputs) {
  struct Change {
    const char* what;
    void (*apply)(Task&);
  };
  // Apart from "nothing", each change alters an input of the next derivative calls, whether it is
  // a fitted or fixed slot, a volume, a curve assignment or a field of the state.
  const Change changes[] = {
      {"nothing", [](Task&) {}},
      {"a parameter in its last bit",
       [](Task& t) { t.table.value(slot::C_base) = std::nextafter(0.1, 1.0); }},
      {"a fixed parameter", [](Task& t) { t.table.value(slot::Shft(3)) += 1.0; }},
      {"a volume", [](Task& t) { t.x[7] = std::nextafter(t.x[7], 100.0); }},
      {"a curve number", [](Task& t) { t.curve_of[0] = 2; }},
      {"an H:A ratio", [](Task& t) { t.state.nh[1] = 2.0; }},
      {"the number of acid constants", [](Task& t) { t.state.n_acid = 2; }},
  };
  for (const Change& change : changes) {
    std::vector<Outputs> results;
    Task changed;
    // One and four threads must agree on the reuse count and on the results.
    for (int threads : {1, 4}) {
      // Parameter derivatives on several threads.
      Task task = dense_task(8);
      TitrationModel model(task.state, task.curve_of, threads);
      const int n = task.n();
      Outputs values(n), derivatives(n);
      auto call = [&](int ideval, Outputs& out) { call_model(model, task, ideval, out); };

      call(1, values);
      // Per-datum results written by someone else do not enter the reuse.
      task.state.h_point[3] = 1.0;
      change.apply(task);
      call(10, derivatives);
      call(100, derivatives);
      const bool unchanged = std::string(change.what) == "nothing";
      // Both derivative calls reuse the values only when nothing changed; any change must cost a
      // fresh evaluation.
      EXPECT_EQ(model.reused_value_calls(), unchanged ? 2 : 0) << change.what;
      results.push_back(derivatives);
      // Both thread runs apply the same change, so the task kept from the last one serves as the
      // reference input.
      changed = task;
    }
    // The reference is the plain algorithm on the changed inputs, so reuse must never leave stale
    // values behind.
    const Outputs plain = plain_derivatives(changed);
    for (const Outputs& out : results) {
      EXPECT_EQ(std::memcmp(out.fjacb.data(), plain.fjacb.data(), plain.fjacb.size() * 8), 0)
          << change.what;
      EXPECT_EQ(std::memcmp(out.fjacd.data(), plain.fjacd.data(), plain.fjacd.size() * 8), 0)
          << change.what;
    }
  }
}

// A value call takes a datum's root from the latest value call where
// nothing that the datum's balance reads has changed, and computes the rest
// of its potential again where that changed: every value and per-datum
// result is the one a fresh model gives.
TEST(TitrationModel, ValueCallsTakeTheLatestRootWhereTheBalanceReadsNothingNew) {
  struct Change {
    const char* what;
    void (*apply)(Task&);
    int recomputed_curve;  // whose data find a new root: 0 none, -1 all
    int recomputed_data;   // besides that curve's
  };
  // Changes to E0, the junction terms or a shift must keep every root; TH0, V0 or H:A of one curve
  // re-roots that curve's data; C_base, pKw or the acid constants re-root all; a volume or curve
  // number re-roots that datum only.
  const Change changes[] = {
      {"nothing", [](Task&) {}, 0, 0},
      {"E0 and the junction terms",
       [](Task& t) {
         t.table.value(slot::E0) += 1.0;
         t.table.value(slot::x_JH) = std::nextafter(1.0, 2.0);
         t.table.value(slot::JOH) *= 2.0;
       },
       0, 0},
      {"the shift of curve 3", [](Task& t) { t.table.value(slot::Shft(3)) += 0.5; }, 0, 0},
      {"TH0 of curve 2 in its last bit",
       [](Task& t) {
         double& th0 = t.table.value(slot::TH0(2));
         th0 = std::nextafter(th0, 1.0);
       },
       2, 0},
      {"V0 of curve 1", [](Task& t) { t.table.value(slot::V0(1)) += 1.0; }, 1, 0},
      {"the H:A ratio of curve 3", [](Task& t) { t.state.nh[2] = 2.0; }, 3, 0},
      {"C_base", [](Task& t) { t.table.value(slot::C_base) = std::nextafter(0.1, 1.0); }, -1, 0},
      {"pKw", [](Task& t) { t.table.value(slot::pKw) += 0.01; }, -1, 0},
      {"an acid constant", [](Task& t) { t.table.value(slot::acid(2)) += 0.01; }, -1, 0},
      {"the number of acid constants", [](Task& t) { t.state.n_acid = 2; }, -1, 0},
      {"a volume", [](Task& t) { t.x[7] = std::nextafter(t.x[7], 100.0); }, 0, 1},
      {"a curve number", [](Task& t) { t.curve_of[0] = 2; }, 0, 1},
  };
  for (const Change& change : changes) {
    for (int threads : {1, 4}) {
      Task task = dense_task(8);
      TitrationModel model(task.state, task.curve_of, threads);
      const int n = task.n();
      Outputs first(n), second(n);
      ASSERT_EQ(call_model(model, task, 1, first), 0);
      change.apply(task);
      // Derived again so that the second call sees the constants of the changed table.
      task.derive();
      ASSERT_EQ(call_model(model, task, 1, second), 0);

      // All data minus the ones re-rooted: n - 1 for a volume or curve number, 0 when all are
      // re-rooted, and n minus that curve's data for a curve change.
      int expected = change.recomputed_curve < 0 ? 0 : n - change.recomputed_data;
      for (int i = 0; i < n && change.recomputed_curve > 0; ++i) {
        expected -= task.curve_of[i] == change.recomputed_curve;
      }
      EXPECT_EQ(model.reused_roots(), expected) << change.what << ", " << threads << " threads";

      Task fresh_task = task;
      // A fresh single-thread model has no latest results, so its output is the one the reuse must
      // match bit for bit.
      TitrationModel fresh(fresh_task.state, fresh_task.curve_of, 1);
      Outputs plain(n);
      ASSERT_EQ(call_model(fresh, fresh_task, 1, plain), 0);
      EXPECT_EQ(std::memcmp(second.f.data(), plain.f.data(), n * sizeof(double)), 0) << change.what;
      EXPECT_EQ(std::memcmp(task.state.h_point.data(), fresh_task.state.h_point.data(),
                            n * sizeof(double)),
                0)
          << change.what;
      EXPECT_EQ(std::memcmp(task.state.lgh_point.data(), fresh_task.state.lgh_point.data(),
                            n * sizeof(double)),
                0)
          << change.what;
    }
  }
}

}  // namespace
}  // namespace quorim::model
