#include "model/curve_potential.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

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

// v^e.  The junction terms are linear unless a task says otherwise, and
// pow returns an exactly representable power exactly, so v^1 is v itself.
double junction_power(double v, double e) { return e == 1.0 ? v : std::pow(v, e); }

// The proton balance f(m) = m (m + nA(m) TA + nC(m) TC - TH) - Kw of one
// datum, whose root is the free [H+].
struct Balance {
  double th, ta, tc, kw, k1, b2;
  const double* beta;
  std::int32_t n_acid;

  // Mean numbers of protons on the acid and on carbonate at m.
  double acid_protons(double m) const { return mean_protonation(m, beta, n_acid); }
  double carbonate_protons(double m) const {
    return (k1 * m + 2.0 * b2 * m * m) / (1.0 + k1 * m + b2 * m * m);
  }
  double value(double m, double n_a, double n_c) const {
    return m * (m + n_a * ta + n_c * tc - th) - kw;
  }
  double operator()(double m) const { return value(m, acid_protons(m), carbonate_protons(m)); }
};

// (upper - lower) / upper > kBracketTolerance, with the division left to
// the last iterations: a width above kClearlyWide times upper gives a
// quotient above the tolerance whatever the rounding.
constexpr double kClearlyWide = 1.000001e-14;
bool still_wide(double lower, double upper) {
  const double width = upper - lower;
  return width > kClearlyWide * upper || width / upper > kBracketTolerance;
}

// The state of the bisection before an iteration.
struct Bracket {
  double lower, upper, lower_value;
  int iteration;
};

// The bisection: halve the bracket at its midpoint m while its relative
// width exceeds the tolerance; the root is the last midpoint.  value_at(m)
// gives f(m), or any number of its sign.
template <class Value>
double bisect_from(Bracket k, const Value& value_at) {
  double m = k.lower;
  for (; k.iteration < kMaxBisections; ++k.iteration) {
    m = (k.lower + k.upper) / 2.0;
    const double value = value_at(m);
    if (value == 0.0) break;  // m is the root itself
    // Opposite signs, compared directly: their product can underflow to 0.
    if ((k.lower_value < 0.0 && value > 0.0) || (k.lower_value > 0.0 && value < 0.0)) {
      k.upper = m;
    } else {
      k.lower = m;
      k.lower_value = value;
    }
    if (!still_wide(k.lower, k.upper)) break;
  }
  return m;
}

// From [0, upper], where f(0) = -kw.
template <class Value>
double bisect(double kw, double upper, const Value& value_at) {
  return bisect_from(Bracket{0.0, upper, -kw, 0}, value_at);
}

// The same midpoints without evaluating the balance at most of them.
//
// The computed f(m) differs from the exact balance of the same totals and
// constants by at most 4n + 8 roundings of relative size 2^-53 (n acid
// constants; 14 for the carbonate alone) times
// M(m) = m (m + nA TA + nC TC + |TH|) + Kw, plus kUnderflow for products
// that fall below the normal doubles; R(n), twice those roundings, bounds
// it.  With TA, TC and the constants not negative, m + nA TA + nC TC grows
// with m (nA and nC do), so f(m) + R M(m) + kUnderflow = m G(m) - c with G
// increasing and c > 0: negative at some a, it is negative at every m below
// a, and so is the computed f(m) there.  Likewise f(m) - R M(m) - kUnderflow,
// positive at some b, is positive above b, and so is the computed f(m).
// The midpoints outside (a, b) take their signs from there; those inside
// are evaluated as the bisection evaluates them, so every bound moves as it
// would and the last midpoint is the same double.
double rounding_bound(std::int32_t n_acid) { return 2.0 * std::max(4 * n_acid + 8, 14) * 0x1p-53; }
constexpr double kUnderflow = 1e-280;
// Ranges within which those bounds hold: no product overflows and the
// underflows stay far below Kw.
constexpr double kLargestTotal = 1e3;
constexpr double kLargestConstant = 1e150;
constexpr double kSmallestKw = 1e-200;

// The balance with its derivative with respect to ln m, for the search of
// the root: psi(m) = f(m) / m and m psi'(m) = m + Kw / m + TA varA + TC varC,
// varA and varC the variances of the number of bound protons.
struct Slope {
  double psi, dpsi;
};

Slope balance_slope(const Balance& b, double m) {
  double t = 0.0, u = 0.0, w = 0.0;
  for (std::int32_t j = b.n_acid; j >= 1; --j) {
    t = b.beta[j - 1] + m * t;
    u = j * b.beta[j - 1] + m * u;
    w = j * j * b.beta[j - 1] + m * w;
  }
  const double d_a = 1.0 + m * t;
  const double n_a = m * u / d_a;
  const double var_a = std::max(m * w / d_a - n_a * n_a, 0.0);
  const double d_c = 1.0 + b.k1 * m + b.b2 * m * m;
  const double n_c = (b.k1 * m + 2.0 * b.b2 * m * m) / d_c;
  const double var_c = std::max((b.k1 * m + 4.0 * b.b2 * m * m) / d_c - n_c * n_c, 0.0);
  const double free_oh = b.kw / m;
  return {m + n_a * b.ta + n_c * b.tc - b.th - free_oh, m + free_oh + b.ta * var_a + b.tc * var_c};
}

// A Newton step below this relative size is the last: its error, of the
// order of its square, lies well inside the window of rounding that the
// estimate has to hit (at least 1e-15 relative, and 16 times wider at each
// further attempt); a miss costs an attempt, never a different root.
constexpr double kLastStep = 1e-8;

// Newton's method on psi in ln m, kept inside a bracket that it narrows and
// halved geometrically where a step would leave it.  Its result only
// chooses where the bisection evaluates.  slope: at the last step.
double estimate_root(const Balance& b, double lower, double upper, double start, Slope& s) {
  double m = start > lower && start < upper ? start : std::sqrt(lower * upper);
  for (int iteration = 0; iteration < 60; ++iteration) {
    s = balance_slope(b, m);
    if (s.psi == 0.0) return m;
    if (s.psi < 0.0) {
      lower = m;
    } else {
      upper = m;
    }
    const double step = s.psi / s.dpsi;
    const double size = std::fabs(step);
    if (size < kLastStep) return m - m * step;
    const double next = m * std::exp(-step);
    m = next > lower && next < upper ? next : std::sqrt(lower * upper);
  }
  return m;
}

// The computed balance at m with the bound of its rounding, as signs that
// hold for the computed balance at every m beyond: -1 below the root, +1
// above it, 0 when the bound does not decide.  Two shares of the bound take
// the exact balance at m and the margin beyond it; the third the rounding
// of M and of the test.
int certain_sign(const Balance& b, double m) {
  const double n_a = b.acid_protons(m);
  const double n_c = b.carbonate_protons(m);
  const double magnitude = m * (m + n_a * b.ta + n_c * b.tc + std::fabs(b.th)) + b.kw;
  const double slack = 3.0 * (rounding_bound(b.n_acid) * magnitude + kUnderflow);
  const double value = b.value(m, n_a, n_c);
  if (value + slack < 0.0) return -1;
  if (value - slack > 0.0) return 1;
  return 0;
}

// The integers strictly between two, tested with one unsigned comparison:
// the two comparisons with the bounds would each go either way from one
// midpoint to the next, this one fails until the search reaches the window.
// Non-negative doubles enter as their ordinals.
struct OpenRange {
  std::uint64_t first, count;
  bool contains(std::uint64_t v) const { return v - first < count; }
};

// The integers strictly between below and above (below >= -1).
OpenRange open_range(std::int64_t below, std::int64_t above) {
  return {static_cast<std::uint64_t>(below + 1),
          above > below ? static_cast<std::uint64_t>(above - below - 1) : 0};
}

// Non-negative doubles are ordered as their bit patterns.
std::int64_t ordinal(double v) { return std::bit_cast<std::int64_t>(v); }

// Exponent field of a positive double.
std::uint64_t binade(double v) { return std::bit_cast<std::uint64_t>(v) >> 52; }

// Significand of a positive normal double with its leading bit: the double
// in units of the spacing of its binade.
std::uint64_t significand(double v) {
  constexpr std::uint64_t kLeadingBit = std::uint64_t{1} << 52;
  return (std::bit_cast<std::uint64_t>(v) & (kLeadingBit - 1)) | kLeadingBit;
}

// The bisection with the computed balance known to be negative at every
// midpoint up to a and positive from c on (0 < a < c).  Until a midpoint falls
// between them, each one moves a bound as its evaluation would, and the
// lower value keeps the sign it starts with; from there on the bisection
// goes on as itself, with the known signs.
//
// Once both bounds are normal doubles of one binade, with spacing q there,
// they are integers L and U times q, and the computed midpoint
// ((lower + upper) / 2) is q times (L + U) / 2 rounded half to even (the sum
// lies in the next binade, of spacing 2q), so those iterations run on
// integers.
double bisect_beyond(const Balance& b, double upper, double a, double c, int& evaluations) {
  double lower = 0.0;
  int iteration = 0;
  auto go_on = [&] {
    return bisect_from(Bracket{lower, upper, -b.kw, iteration}, [&](double m) {
      if (m <= a) return -1.0;
      if (m >= c) return 1.0;
      ++evaluations;
      return b(m);
    });
  };
  // While the lower bound is 0, each midpoint is half the upper bound and
  // those at or above c become it: these steps only halve the upper bound.
  for (; iteration < kMaxBisections && upper / 2.0 >= c; ++iteration) upper /= 2.0;
  const OpenRange between = open_range(ordinal(a), ordinal(c));
  for (; iteration < kMaxBisections; ++iteration) {
    if (lower >= std::numeric_limits<double>::min() && binade(lower) == binade(upper)) break;
    const double m = (lower + upper) / 2.0;
    if (between.contains(std::bit_cast<std::uint64_t>(m))) return go_on();
    const bool above = m >= c;
    upper = above ? m : upper;
    lower = above ? lower : m;
    if (!still_wide(lower, upper)) return m;
  }
  if (iteration == kMaxBisections) return go_on();

  // The spacing 2^(e - 1075) of the binade of biased exponent e >= 1, and
  // the bounds in its units: their significands with the leading bit.
  const std::uint64_t e = binade(lower);
  const double q =
      e > 52 ? std::bit_cast<double>((e - 52) << 52) : std::ldexp(1.0, static_cast<int>(e) - 1075);
  std::uint64_t low = significand(lower);
  std::uint64_t high = significand(upper);
  // The known signs in these units: up to below, and from above on.
  constexpr double kBeyond = 0x1p60;
  const double a_units = std::floor(a / q);
  const double c_units = std::ceil(c / q);
  const std::int64_t below =
      a_units < 0.0 ? -1 : static_cast<std::int64_t>(std::min(a_units, kBeyond));
  const std::int64_t above = static_cast<std::int64_t>(std::min(std::max(c_units, 0.0), kBeyond));
  const OpenRange inside = open_range(below, above);
  // A width of 91 units or more exceeds 1e-14 of any upper bound below 2^53.
  constexpr std::uint64_t kWideUnits = 91;
  std::uint64_t m = low;
  for (; iteration < kMaxBisections; ++iteration) {
    // sum / 2 rounded half to even, as (2 sum + (sum & 2)) / 4 rounded down:
    // the bit of 2 lifts a remainder of 3 quarters to the even neighbour
    // above and leaves one of 1 quarter below.
    const std::uint64_t sum = low + high;
    m = (2 * sum + (sum & 2)) >> 2;
    if (inside.contains(m)) {
      lower = static_cast<double>(low) * q;
      upper = static_cast<double>(high) * q;
      return go_on();
    }
    if (static_cast<std::int64_t>(m) >= above) {
      high = m;
    } else {
      low = m;
    }
    const std::uint64_t width = high - low;
    if (width < kWideUnits &&
        !(static_cast<double>(width) / static_cast<double>(high) > kBracketTolerance)) {
      return static_cast<double>(m) * q;
    }
  }
  return static_cast<double>(m) * q;
}

bool within_bounds(const Balance& b, double upper) {
  if (!(b.kw >= kSmallestKw && b.kw <= 1.0 && upper <= kLargestTotal + 1.0)) return false;
  if (!(std::fabs(b.th) <= kLargestTotal && b.ta >= 0.0 && b.ta <= kLargestTotal && b.tc >= 0.0 &&
        b.tc <= kLargestTotal)) {
    return false;
  }
  auto constant_ok = [](double k) { return k >= 0.0 && k <= kLargestConstant; };
  if (!constant_ok(b.k1) || !constant_ok(b.b2)) return false;
  for (std::int32_t j = 0; j < b.n_acid; ++j) {
    if (!constant_ok(b.beta[j])) return false;
  }
  return b.n_acid <= kAcidCapacity;
}

// The bisection's result by the shortcut above, or by the bisection itself
// where the bounds do not hold.
RootSearch solve_balance(const Balance& b, double upper, double hint) {
  int evaluations = 0;
  if (within_bounds(b, upper)) {
    // A lower end where psi < 0: Kw / m exceeds m + 9 TA + 2 TC + |TH| there.
    const double floor = b.kw / (upper + 9.0 * b.ta + 2.0 * b.tc + std::fabs(b.th));
    const double start = hint > 0.0 ? hint : water_root(b.th, b.kw);
    Slope s{0.0, 0.0};
    const double root = estimate_root(b, floor, upper, start, s);
    // Relative distance from the root within which the rounding can decide
    // the sign of the computed balance.
    double width =
        4.0 * rounding_bound(b.n_acid) *
            (root + b.ta * b.acid_protons(root) + 2.0 * b.tc + std::fabs(b.th) + b.kw / root) /
            s.dpsi +
        1e-15;
    for (int attempt = 0; attempt < 8 && width < 0.5; ++attempt, width *= 16.0) {
      const double a = root - root * width;
      const double c = root + root * width;
      if (a > 0.0 && certain_sign(b, a) < 0 && certain_sign(b, c) > 0) {
        return {bisect_beyond(b, upper, a, c, evaluations), true, evaluations};
      }
    }
  }
  const double h = bisect(b.kw, upper, [&](double m) {
    ++evaluations;
    return b(m);
  });
  return {h, false, evaluations};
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

RootSearch search_balance_root(const PotentialInputs& in, double th, double ta, double tc,
                               double hint) {
  const Balance balance{th, ta, tc, in.kw, in.k1_co3, in.b2_co3, in.beta_a, in.n_acid};
  const double upper = th > 0.0 ? std::sqrt(in.kw) + th : std::sqrt(in.kw);
  return solve_balance(balance, upper, hint);
}

double balance_root(const PotentialInputs& in, double th, double ta, double tc, double hint) {
  return search_balance_root(in, th, ta, tc, hint).h;
}

PotentialInputs inputs_of(const ModelState& state) {
  return {state.par.data(),    state.kw,        state.k1_co3, state.b2_co3,
          state.beta_a.data(), state.nh.data(), state.n_acid};
}

Potential potential(const PotentialInputs& in, double x, std::int32_t c, double hint) {
  const double* par = in.par;
  const double v0 = par[slot::V0(c) - 1];
  const double th0 = par[slot::TH0(c) - 1];
  const double ta0 = par[slot::TA0(c) - 1];
  const double c_base = par[slot::C_base - 1];
  const double c_co3 = par[slot::C_CO3 - 1];
  const double kw = in.kw;

  // Totals after x cm3 of titrant have joined v0 cm3 of initial solution.
  const double th = ((in.nh[c - 1] * ta0 + th0) * v0 - x * c_base) / (x + v0);
  const double ta = ta0 * v0 / (x + v0);
  const double tc = x * c_co3 / (x + v0);

  double h;
  if (ta > kNegligibleTotal || tc > kNegligibleTotal) {
    h = balance_root(in, th, ta, tc, hint);
  } else {
    h = water_root(th, kw);
  }

  const double lgh = std::log10(h);
  return {potential_from_root(in, c, h, lgh), h, lgh};
}

double potential_from_root(const PotentialInputs& in, std::int32_t c, double h, double lgh) {
  const double* par = in.par;
  return ((par[slot::Shft(c) - 1] + par[slot::E0 - 1]) + par[slot::slope - 1] * lgh) +
         par[slot::JH - 1] * junction_power(h, par[slot::x_JH - 1]) +
         par[slot::JOH - 1] * junction_power(in.kw / h, par[slot::y_JOH - 1]);
}

double curve_potential(ModelState& state, double x, std::int32_t c, std::int32_t i) {
  const Potential p = potential(inputs_of(state), x, c);
  const std::size_t at = static_cast<std::size_t>(i - 1);
  state.h_point[at] = p.h;
  state.lgh_point[at] = p.lgh;
  return p.value;
}

}  // namespace quorim::model
