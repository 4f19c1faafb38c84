// The model's working block and the curve number of every datum.
//
// Per-datum arrays are indexed by the datum number i = 1..N over all curves;
// datum i is stored at index i - 1, the layout in which the regression
// library receives them.
#pragma once

#include <array>
#include <cstdint>

#include "model/capacities.h"

namespace quorim::model {

struct ModelState {
  // Copy of the parameter vector of the current model call (slot k at k-1).
  std::array<double, kParameterCount> par{};
  double kw = 0.0;      // 10^(-pKw)
  double k1_co3 = 0.0;  // 10^lgB1_CO3
  double b2_co3 = 0.0;  // 10^lgB2_CO3
  // beta_j = 10^lgBj_A for j = 1..n_acid (at j-1), 0 for the others.
  std::array<double, kAcidCapacity> beta_a{};
  // Per curve (curve c at c-1): protons that each molecule of the weighed
  // acid carries.
  std::array<double, kCurveCapacity> nh{};
  double fd_step = 0.0;  // relative step of the forward differences, 1e-9
  // Free [H+] of each datum at its latest evaluation, and its log10;
  // -lgh_point is the p[H] of the datum.
  std::array<double, kDatumCapacity> h_point{};
  std::array<double, kDatumCapacity> lgh_point{};
  std::int32_t n_acid = 0;  // protonation constants of the weak acid, 0..9
};

// curve_of[i - 1] is the curve number (1..10) of datum i.
using CurveOf = std::array<std::int32_t, kDatumCapacity>;

}  // namespace quorim::model
