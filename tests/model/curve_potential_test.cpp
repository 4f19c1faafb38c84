#include "model/curve_potential.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model_fixture.h"

namespace quorim::model {
namespace {

using testing::set_electrode;
using testing::Task;

// A one-curve task without carbonate; V0 = 1 so that at x = 0 the proton
// total is exactly TH0.
Task single_curve(double th0, double ta0, double nh, int n_acid) {
  Task task;
  set_electrode(task);
  task.table.value(slot::JH) = 0.0;
  task.table.value(slot::JOH) = 0.0;
  task.table.value(slot::V0(1)) = 1.0;
  task.table.value(slot::TH0(1)) = th0;
  task.table.value(slot::TA0(1)) = ta0;
  task.state.nh[0] = nh;
  task.state.n_acid = n_acid;
  task.derive();
  return task;
}

// Distance of h from the exact value in units in the last place of the
// exact value rounded to double.
long double ulps(double h, long double exact) {
  const double nearest = static_cast<double>(exact);
  const double ulp = std::nextafter(nearest, std::numeric_limits<double>::infinity()) - nearest;
  return std::fabs(static_cast<long double>(h) - exact) / ulp;
}

TEST(CurvePotential, StrongAcidAloneFollowsTheClosedFormToAFewUlpOnBothSidesOfEquivalence) {
  std::vector<double> totals;
  for (int p = -400; p <= 400; ++p) totals.push_back(p * 0.1 / 400);
  for (double t = 1e-9; t < 1e-2; t *= 3.7) {
    totals.push_back(t);
    totals.push_back(-t);
  }
  for (double th : totals) {
    Task task = single_curve(th, 0.0, 0.0, 0);
    const double e = curve_potential(task.state, 0.0, 1, 5);
    const long double kw = task.state.kw;
    const long double root = std::sqrt(static_cast<long double>(th) * th + 4 * kw);
    // Positive root of h^2 - TH h - Kw, each side in its stable form.
    const long double exact = th > 0 ? (th + root) / 2 : 2 * kw / (root - th);
    const double h = task.state.h_point[4];
    EXPECT_LE(ulps(h, exact), 4.0L) << "TH = " << th;
    EXPECT_EQ(task.state.lgh_point[4], std::log10(h));
    EXPECT_NEAR(e, 400.0 + 59.16 * std::log10(exact), 1e-11) << "TH = " << th;
  }
}

TEST(CurvePotential, ElectrodeEquationAddsShiftSlopeAndBothJunctionTerms) {
  Task task = single_curve(0.003, 0.0, 0.0, 0);
  ParameterTable& t = task.table;
  t.value(slot::Shft(1)) = -3.5;
  t.value(slot::JH) = 250.0;
  t.value(slot::x_JH) = 1.3;
  t.value(slot::JOH) = -40.0;
  t.value(slot::y_JOH) = 0.8;
  task.derive();
  const double e = curve_potential(task.state, 0.0, 1, 1);
  const long double h = task.state.h_point[0];
  const long double kw = task.state.kw;
  const long double expected =
      -3.5L + 400 + 59.16L * std::log10(h) + 250 * std::pow(h, 1.3L) - 40 * std::pow(kw / h, 0.8L);
  EXPECT_NEAR(e, static_cast<double>(expected), 1e-12);
}

TEST(CurvePotential, WeakAcidAtHalfNeutralisationSitsAtItsPkaShiftedByFreeProtons) {
  // 50 cm3 of 0.01 mol/dm3 HA (pKa 4.76) with 2.5 cm3 of 0.1 mol/dm3 base.
  Task task = single_curve(0.0, 0.01, 1.0, 1);
  task.table.value(slot::V0(1)) = 50.0;
  task.table.value(slot::acid(1)) = 4.76;
  task.derive();
  const double x = 2.5;
  curve_potential(task.state, x, 1, 1);
  const double ph = -task.state.lgh_point[0];

  // The ideal solution: mass action on the acid with the balance of free
  // protons, [HA] = TH - [H+] + [OH-] where TH = TA / 2 here.
  const long double h = task.state.h_point[0];
  const long double ta = 0.01L * 50 / (50 + x);
  const long double ha = ta / 2 - h + task.state.kw / h;
  const long double ideal = 4.76L + std::log10((ta - ha) / ha);
  EXPECT_NEAR(ph, static_cast<double>(ideal), 1e-10);
  // The free protons take about 0.003 from [HA] and give it to [A-].
  EXPECT_GT(ph, 4.762);
  EXPECT_LT(ph, 4.765);
}

TEST(CurvePotential, BisectionWithoutAcidConstantsFindsTheClosedFormRoot) {
  for (double th : {0.02, 1e-5, 0.0, -1e-5, -0.02}) {
    Task bisected = single_curve(th, 0.01, 0.0, 0);
    Task closed = single_curve(th, 0.0, 0.0, 0);
    curve_potential(bisected.state, 0.0, 1, 1);
    curve_potential(closed.state, 0.0, 1, 1);
    const double h = closed.state.h_point[0];
    EXPECT_NEAR(bisected.state.h_point[0], h, 1e-14 * h) << "TH = " << th;
  }
}

TEST(CurvePotential, BisectionBracketsTheRootOfTheBalanceWithAcidAndCarbonate) {
  Task task = testing::mixed_task();
  task.derive();
  const ModelState& s = task.state;
  const auto& t = task.table;
  for (int i = 1; i <= task.n(); ++i) {
    const int c = task.curve_of[i - 1];
    const long double x = task.x[i - 1];
    const long double v0 = t.value(slot::V0(c));
    const long double th =
        ((s.nh[c - 1] * t.value(slot::TA0(c)) + t.value(slot::TH0(c))) * v0 - x * 0.1L) / (x + v0);
    const long double ta = t.value(slot::TA0(c)) * v0 / (x + v0);
    const long double tc = x * 0.002L / (x + v0);
    // Excess of bound and free protons over the total, from sums of powers.
    auto excess = [&](long double h) {
      long double bound = 0, sum = 1;
      for (int j = 1; j <= 3; ++j) {
        bound += j * s.beta_a[j - 1] * std::pow(h, j);
        sum += s.beta_a[j - 1] * std::pow(h, j);
      }
      const long double k1 = s.k1_co3, b2 = s.b2_co3;
      const long double carbonate = (k1 * h + 2 * b2 * h * h) / (1 + k1 * h + b2 * h * h);
      return h + bound / sum * ta + carbonate * tc - th - s.kw / h;
    };
    curve_potential(task.state, task.x[i - 1], c, i);
    const long double h = task.state.h_point[i - 1];
    EXPECT_LT(excess(h * (1 - 1e-12L)), 0) << "datum " << i;
    EXPECT_GT(excess(h * (1 + 1e-12L)), 0) << "datum " << i;
  }
}

TEST(CurvePotential, FirstDatumOfACarbonatedCurveWithoutAcidTakesTheClosedForm) {
  Task task = single_curve(0.004, 0.0, 0.0, 0);
  task.table.value(slot::C_CO3) = 0.002;
  task.table.value(slot::V0(1)) = 20.0;
  task.derive();
  curve_potential(task.state, 0.0, 1, 1);
  const double th = 0.004 * 20.0 / 20.0;
  EXPECT_EQ(task.state.h_point[0], (th + std::sqrt(th * th + 4.0 * task.state.kw)) / 2.0);
}

TEST(CurvePotential, BisectionFindsARootAmongSubnormalConcentrations) {
  // Kw of 1e-315 past the equivalence point puts the root near 1e-313,
  // where neighbouring doubles differ by far more than the stop test's
  // relative width.
  Task task = single_curve(-0.01, 1e-3, 0.0, 1);
  task.table.value(slot::pKw) = 315.0;
  task.table.value(slot::acid(1)) = 6.0;
  task.derive();
  curve_potential(task.state, 0.0, 1, 1);
  const double expected = task.state.kw / 0.01;
  EXPECT_NEAR(task.state.h_point[0], expected, 1e-8 * expected);
}

TEST(MeanProtonation, SumsOfCumulativeConstants) {
  const double beta[] = {1e9, 1e15, 1e18};
  EXPECT_EQ(mean_protonation(1e-4, beta, 0), 0.0);
  EXPECT_EQ(mean_protonation(1e-4, beta, -1), 0.0);
  for (double h : {1e-12, 1e-9, 1e-7, 1e-5, 1e-2}) {
    EXPECT_NEAR(mean_protonation(h, beta, 1), 1e9 * h / (1 + 1e9 * h), 1e-15) << h;
    long double bound = 0, sum = 1;
    for (int j = 1; j <= 3; ++j) {
      bound += j * beta[j - 1] * std::pow(static_cast<long double>(h), j);
      sum += beta[j - 1] * std::pow(static_cast<long double>(h), j);
    }
    EXPECT_NEAR(mean_protonation(h, beta, 3), static_cast<double>(bound / sum), 1e-14) << h;
  }
}

}  // namespace
}  // namespace quorim::model
