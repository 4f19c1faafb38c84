// Potential (or pH reading) of one datum from the proton balance of its curve.
#pragma once

#include <cstdint>

#include "model/model_state.h"

namespace quorim::model {

// Mean number of protons bound per molecule of an acid with the cumulative
// protonation constants beta[0..n-1] at free [H+] h; 0 for n <= 0.
double mean_protonation(double h, const double* beta, std::int32_t n);

// What the potential of a datum reads besides its volume and curve: the
// parameter copy and the constants derived from it, as a ModelState holds
// them or as a thread's own copy holds them with one slot raised.
struct PotentialInputs {
  const double* par;  // slot k at k - 1
  double kw;
  double k1_co3;
  double b2_co3;
  const double* beta_a;  // n_acid cumulative constants
  const double* nh;      // per curve
  std::int32_t n_acid;
};

PotentialInputs inputs_of(const ModelState& state);

// The free [H+] from the proton balance with the totals th, ta and tc of
// protons, weak acid and carbonate: the last midpoint of the bisection of
// the balance on [0, sqrt(Kw) + max(th, 0)].  hint as for potential.
double balance_root(const PotentialInputs& in, double th, double ta, double tc, double hint = 0.0);

// The same root with how it was found: the bisection's midpoints follow
// from a close estimate of the root and the bounds of the rounding, and the
// balance is evaluated only at those within rounding distance of the root
// (shortcut), or at every midpoint where those bounds do not hold.
struct RootSearch {
  double h;
  bool shortcut;
  int evaluations;  // of the balance at midpoints
};
RootSearch search_balance_root(const PotentialInputs& in, double th, double ta, double tc,
                               double hint = 0.0);

// The measured quantity of one datum with the free [H+] and its log10.
struct Potential {
  double value;
  double h;
  double lgh;
};

// Datum of curve c (1..10) at corrected titrant volume x.  hint is a guess
// of the free [H+] (0 for none), such as the datum's latest one: it can
// shorten the search and never changes the result.
Potential potential(const PotentialInputs& in, double x, std::int32_t c, double hint = 0.0);

// The measured quantity of a datum of curve c from its free [H+] h and
// lgh = log10(h): what potential() computes once it has the root.
double potential_from_root(const PotentialInputs& in, std::int32_t c, double h, double lgh);

// The measured quantity of datum i (1-based) of curve c (1..10) at corrected
// titrant volume x.  Reads the parameter copy and derived constants of state,
// stores h_point and lgh_point of datum i, and changes nothing else.
double curve_potential(ModelState& state, double x, std::int32_t c, std::int32_t i);

}  // namespace quorim::model
