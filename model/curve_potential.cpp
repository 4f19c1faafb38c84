#include "model/curve_potential.h"

#include <cmath>

#include "model/parameter_table.h"

namespace quorim::model {

namespace {

// Below these totals a species counts as absent and the proton balance of
// water and strong acid alone is solved in closed form.
constexpr double kNegligibleTotal = 1e-20;
// Relative width of the bracket at which the bisection stops.
constexpr double kBracketTolerance = 1e-14;
// Each iteration halves the bracket; this many reach from the largest
// doubles down to subnormal ones, where the relative test can fail forever.
constexpr int kMaxBisections = 1100;

// Positive root of h^2 - th h - kw = 0.  Past the equivalence point
// (th <= 0) the root is taken in the form without cancellation.
double water_root(double th, double kw) {
  const double root = std::sqrt(th * th + 4.0 * kw);
  if (th > 0.0) return (th + root) / 2.0;
  return 2.0 * kw / (root - th);
}

}  // namespace

double mean_protonation(double h, const double* beta, std::int32_t n) {
  if (n <= 0) return 0.0;
  double t = 0.0;
  double u = 0.0;
  for (std::int32_t j = n; j >= 1; --j) {
    t = beta[j - 1] + h * t;
    u = j * beta[j - 1] + h * u;
  }
  return h * u / (1.0 + h * t);
}

PotentialInputs inputs_of(const ModelState& state) {
  return {state.par.data(),    state.kw,        state.k1_co3, state.b2_co3,
          state.beta_a.data(), state.nh.data(), state.n_acid};
}

Potential potential(const PotentialInputs& in, double x, std::int32_t c, double /*hint*/) {
  const double* par = in.par;
  const double v0 = par[slot::V0(c) - 1];
  const double th0 = par[slot::TH0(c) - 1];
  const double ta0 = par[slot::TA0(c) - 1];
  const double shft = par[slot::Shft(c) - 1];
  const double c_base = par[slot::C_base - 1];
  const double c_co3 = par[slot::C_CO3 - 1];
  const double kw = in.kw;

  // Totals after x cm3 of titrant have joined v0 cm3 of initial solution.
  const double th = ((in.nh[c - 1] * ta0 + th0) * v0 - x * c_base) / (x + v0);
  const double ta = ta0 * v0 / (x + v0);
  const double tc = x * c_co3 / (x + v0);

  double h;
  if (ta > kNegligibleTotal || tc > kNegligibleTotal) {
    const double k1 = in.k1_co3;
    const double b2 = in.b2_co3;
    const double* beta = in.beta_a;
    const std::int32_t n_acid = in.n_acid;
    // Proton balance; its root is the free [H+].
    auto balance = [&](double m) {
      const double n_a = mean_protonation(m, beta, n_acid);
      const double n_c = (k1 * m + 2.0 * b2 * m * m) / (1.0 + k1 * m + b2 * m * m);
      return m * (m + n_a * ta + n_c * tc - th) - kw;
    };
    double lower = 0.0;
    double lower_value = -kw;
    double upper = th > 0.0 ? std::sqrt(kw) + th : std::sqrt(kw);
    double m = lower;
    for (int iteration = 0; iteration < kMaxBisections; ++iteration) {
      m = (lower + upper) / 2.0;
      const double value = balance(m);
      if (value == 0.0) break;  // m is the root itself
      // Opposite signs, compared directly: their product can underflow to 0.
      if ((lower_value < 0.0 && value > 0.0) || (lower_value > 0.0 && value < 0.0)) {
        upper = m;
      } else {
        lower = m;
        lower_value = value;
      }
      if (!((upper - lower) / upper > kBracketTolerance)) break;
    }
    h = m;
  } else {
    h = water_root(th, kw);
  }

  const double lgh = std::log10(h);
  const double value = ((shft + par[slot::E0 - 1]) + par[slot::slope - 1] * lgh) +
                       par[slot::JH - 1] * std::pow(h, par[slot::x_JH - 1]) +
                       par[slot::JOH - 1] * std::pow(kw / h, par[slot::y_JOH - 1]);
  return {value, h, lgh};
}

double curve_potential(ModelState& state, double x, std::int32_t c, std::int32_t i) {
  const Potential p = potential(inputs_of(state), x, c);
  const std::size_t at = static_cast<std::size_t>(i - 1);
  state.h_point[at] = p.h;
  state.lgh_point[at] = p.lgh;
  return p.value;
}

}  // namespace quorim::model
