// The root of the proton balance against the plain bisection, bit for bit,
// over millions of random and adversarial totals and constants.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "model/curve_potential.h"

namespace quorim::model {
namespace {

// The bisection as the model defines it: from [0, upper] to a relative
// bracket width of 1e-14, the last midpoint being the root.
double plain_root(const PotentialInputs& in, double th, double ta, double tc) {
  const double kw = in.kw;
  auto balance = [&](double m) {
    const double n_a = mean_protonation(m, in.beta_a, in.n_acid);
    const double n_c =
        (in.k1_co3 * m + 2.0 * in.b2_co3 * m * m) / (1.0 + in.k1_co3 * m + in.b2_co3 * m * m);
    return m * (m + n_a * ta + n_c * tc - th) - kw;
  };
  double lower = 0.0;
  double lower_value = -kw;
  double upper = th > 0.0 ? std::sqrt(kw) + th : std::sqrt(kw);
  double m = 0.0;
  for (int iteration = 0; iteration < 1100; ++iteration) {
    m = (lower + upper) / 2.0;
    const double value = balance(m);
    if (value == 0.0) break;
    if ((lower_value < 0.0 && value > 0.0) || (lower_value > 0.0 && value < 0.0)) {
      upper = m;
    } else {
      lower = m;
      lower_value = value;
    }
    if (!((upper - lower) / upper > 1e-14)) break;
  }
  return m;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Totals and constants; in.beta_a is pointed at beta where the case is used.
struct Case {
  std::array<double, 9> beta{};
  PotentialInputs in{};
  double th = 0.0, ta = 0.0, tc = 0.0;
};

class CaseMaker {
 public:
  explicit CaseMaker(std::uint64_t seed) : random_(seed) {}

  double uniform(double a, double b) {
    return std::uniform_real_distribution<double>(a, b)(random_);
  }
  int integer(int a, int b) { return std::uniform_int_distribution<int>(a, b)(random_); }
  bool chance(double p) { return uniform(0.0, 1.0) < p; }

  // A titration: a weak acid of up to nine steps and carbonate, the proton
  // total anywhere from far before to far past the equivalence point.
  Case chemistry() {
    Case c;
    const int n = integer(0, 9);
    double lg = 0.0;
    for (int j = 0; j < n; ++j) {
      lg += uniform(0.5, 14.0);
      c.beta[j] = std::pow(10.0, lg);
    }
    c.in = {nullptr,
            std::pow(10.0, -uniform(11.0, 17.0)),
            std::pow(10.0, uniform(5.0, 11.0)),
            0.0,
            c.beta.data(),
            nullptr,
            n};
    c.in.b2_co3 = c.in.k1_co3 * std::pow(10.0, uniform(2.0, 8.0));
    c.ta = chance(0.8) ? std::pow(10.0, uniform(-7.0, 0.0)) : 0.0;
    c.tc = chance(0.5) || c.ta == 0.0 ? std::pow(10.0, uniform(-9.0, -1.0)) : 0.0;
    // Equivalence at n TA + 2 TC protons; the total around and beyond it.
    const double equivalence = n * c.ta + 2.0 * c.tc;
    switch (integer(0, 3)) {
      case 0:
        c.th = uniform(-1.5, 1.5) * (equivalence + 1e-3);
        break;
      case 1:  // within a hair of an equivalence point of the acid or carbonate
        c.th = integer(0, n) * c.ta * (1.0 + uniform(-1e-6, 1e-6)) +
               integer(0, 2) * c.tc * (1.0 + uniform(-1e-9, 1e-9));
        break;
      case 2:  // TH near 0, of either sign
        c.th = (chance(0.5) ? 1.0 : -1.0) * std::pow(10.0, -uniform(3.0, 320.0));
        break;
      default:
        c.th = equivalence * (1.0 + uniform(-1e-12, 1e-12));
        break;
    }
    return c;
  }

  // Totals and constants at and beyond the edges: subnormal and tiny Kw,
  // totals just above the negligible ones, exact equivalence, concentrations
  // and constants far outside chemistry.
  Case adversarial() {
    Case c = chemistry();
    switch (integer(0, 9)) {
      case 0:  // subnormal or nearly subnormal Kw
        c.in.kw = std::pow(10.0, -uniform(290.0, 323.0));
        break;
      case 1:  // around the smallest Kw of the shortcut
        c.in.kw = 1e-200 * uniform(0.5, 2.0);
        break;
      case 2:
        c.in.kw = std::pow(10.0, -uniform(0.0, 3.0));
        break;
      case 3:
        c.ta = 1e-20 * uniform(1.0, 2.0);
        c.tc = chance(0.5) ? 0.0 : 1e-20 * uniform(1.0, 2.0);
        break;
      case 4:
        c.th = c.in.n_acid * c.ta + 2.0 * c.tc;
        break;
      case 5:
        c.th = 0.0;
        break;
      case 6:  // concentrations near and beyond the largest of the shortcut
        c.ta = uniform(100.0, 2000.0);
        c.th = uniform(-2000.0, 2000.0);
        break;
      case 7:  // huge and tiny constants
        for (int j = 0; j < c.in.n_acid; ++j) c.beta[j] = std::pow(10.0, uniform(-300.0, 300.0));
        c.in.k1_co3 = std::pow(10.0, uniform(-300.0, 300.0));
        c.in.b2_co3 = std::pow(10.0, uniform(-300.0, 300.0));
        break;
      case 8:  // strong acid with the carbonate alone
        c.ta = 0.0;
        c.tc = std::pow(10.0, uniform(-19.0, -1.0));
        break;
      default:  // a subnormal proton total
        c.th = (chance(0.5) ? 1.0 : -1.0) * std::numeric_limits<double>::denorm_min() *
               integer(1, 1000);
        break;
    }
    return c;
  }

  // A guess of the root: none, a wild one, or near the root as the previous
  // evaluation of a datum would give it.
  double hint(double root) {
    switch (integer(0, 4)) {
      case 0:
        return 0.0;
      case 1:
        return std::pow(10.0, -uniform(0.0, 20.0));
      case 2:
        return root;
      case 3:
        return root * (1.0 + uniform(-1e-8, 1e-8));
      default:
        return chance(0.5) ? -1.0 : std::numeric_limits<double>::quiet_NaN();
    }
  }

 private:
  std::mt19937_64 random_;
};

struct Tally {
  long chemical = 0, shortcut = 0, evaluations = 0, mismatches = 0;
  std::vector<std::string> shown;
};

// Cases of one seed: every fourth adversarial, each with a hint.
Tally compare(std::uint64_t seed, int cases) {
  CaseMaker maker(seed);
  Tally tally;
  for (int k = 0; k < cases; ++k) {
    const bool adversarial = k % 4 == 3;
    Case c = adversarial ? maker.adversarial() : maker.chemistry();
    c.in.beta_a = c.beta.data();
    const double expected = plain_root(c.in, c.th, c.ta, c.tc);
    const double hint = maker.hint(expected);
    const RootSearch found = search_balance_root(c.in, c.th, c.ta, c.tc, hint);
    if (!same_bits(found.h, expected) && ++tally.mismatches <= 5) {
      char line[400];
      std::snprintf(line, sizeof line, "TH %a TA %a TC %a Kw %a n %d hint %a: %a instead of %a",
                    c.th, c.ta, c.tc, c.in.kw, c.in.n_acid, hint, found.h, expected);
      tally.shown.push_back(line);
    }
    if (!adversarial) {
      ++tally.chemical;
      tally.shortcut += found.shortcut;
      tally.evaluations += found.evaluations;
    }
  }
  return tally;
}

TEST(BalanceRoot, IsTheLastMidpointOfThePlainBisectionBitForBit) {
  constexpr int kThreads = 4;
  constexpr int kCasesPerThread = 500'000;
  std::vector<Tally> tallies(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] { tallies[t] = compare(20070323 + t, kCasesPerThread); });
  }
  for (std::thread& thread : threads) thread.join();
  Tally all;
  for (const Tally& t : tallies) {
    all.chemical += t.chemical;
    all.shortcut += t.shortcut;
    all.evaluations += t.evaluations;
    all.mismatches += t.mismatches;
    for (const std::string& line : t.shown) ADD_FAILURE() << line;
  }
  EXPECT_EQ(all.mismatches, 0);
  // The shortcut is what was compared: it serves nearly every titration and
  // evaluates the balance at few of the bisection's 50-odd midpoints, even
  // with half of these totals at or near an equivalence point.
  const double shortcut = static_cast<double>(all.shortcut) / all.chemical;
  const double evaluations = static_cast<double>(all.evaluations) / all.chemical;
  EXPECT_GT(shortcut, 0.99);
  EXPECT_LT(evaluations, 12.0);
  std::printf("shortcut %.4f, %.2f evaluations per titration datum\n", shortcut, evaluations);
}

}  // namespace
}  // namespace quorim::model
