// Potential (or pH reading) of one datum from the proton balance of its curve.
#pragma once

#include <cstdint>

#include "model/model_state.h"

namespace quorim::model {

// Mean number of protons bound per molecule of an acid with the cumulative
// protonation constants beta[0..n-1] at free [H+] h; 0 for n <= 0.
double mean_protonation(double h, const double* beta, std::int32_t n);

// The measured quantity of datum i (1-based) of curve c (1..10) at corrected
// titrant volume x.  Reads the parameter copy and derived constants of state,
// stores h_point and lgh_point of datum i, and changes nothing else.
double curve_potential(ModelState& state, double x, std::int32_t c, std::int32_t i);

}  // namespace quorim::model
