#include "model/titration_model.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "model/curve_potential.h"
#include "model/parameter_table.h"

namespace quorim::model {

namespace {

double decimal_power(double exponent) { return std::pow(10.0, exponent); }

// The smallest nonzero magnitude among values[0..n-1], divided by 10; 0 when
// all are 0.
double fallback_scale(const double* values, std::int32_t n) {
  double smallest = 0.0;
  for (std::int32_t k = 0; k < n; ++k) {
    const double magnitude = std::fabs(values[k]);
    if (magnitude > 0.0 && (smallest == 0.0 || magnitude < smallest)) smallest = magnitude;
  }
  return smallest / 10.0;
}

bool rejected(const double* beta) {
  if (beta[slot::pKw - 1] < 0.0 || beta[slot::C_base - 1] < 0.0 || beta[slot::C_CO3 - 1] < 0.0) {
    return true;
  }
  for (int k = 1; k <= kCurveCapacity; ++k) {
    if (beta[slot::V0(k) - 1] < 0.0 || beta[slot::TA0(k) - 1] < 0.0) return true;
  }
  return false;
}

// Relative step scaled to the value, to the fallback for a value of exactly
// 0, and to the relative step itself when both give 0.
double difference_step(double value, double fallback, double fd_step) {
  const double step = value == 0.0 ? fallback * fd_step : std::fabs(value) * fd_step;
  return step == 0.0 ? fd_step : step;
}

}  // namespace

void TitrationModel::evaluate(std::int32_t n, std::int32_t /*m*/, std::int32_t np, std::int32_t nq,
                              std::int32_t ldn, std::int32_t ldm, std::int32_t ldnp,
                              const double* beta, const double* xplusd, const std::int32_t* ifixb,
                              const std::int32_t* ifixx, std::int32_t /*ldifx*/,
                              std::int32_t ideval, double* f, double* fjacb, double* fjacd,
                              std::int32_t& istop) {
  if (rejected(beta)) {
    istop = 1;
    return;
  }
  istop = 0;
  ModelState& s = state_;

  const double beta_fallback = fallback_scale(beta, np);
  double x_smallest = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    const double magnitude = std::fabs(xplusd[i]);
    if (ifixx[i] != 0 && magnitude > 0.0 && (x_smallest == 0.0 || magnitude < x_smallest)) {
      x_smallest = magnitude;
    }
  }
  const double x_fallback = x_smallest / 10.0;

  for (int k = 0; k < kParameterCount; ++k) s.par[k] = beta[k];
  s.kw = decimal_power(-s.par[slot::pKw - 1]);
  s.k1_co3 = decimal_power(s.par[slot::lgB1_CO3 - 1]);
  s.b2_co3 = decimal_power(s.par[slot::lgB2_CO3 - 1]);
  for (int j = 1; j <= kAcidCapacity; ++j) {
    s.beta_a[j - 1] = j <= s.n_acid ? decimal_power(s.par[slot::acid(j) - 1]) : 0.0;
  }

  const int ones = ideval % 10;
  const int tens = ideval / 10 % 10;
  const int hundreds = ideval / 100 % 10;
  const std::size_t layer_f = static_cast<std::size_t>(ldn);
  const std::size_t layer_b = static_cast<std::size_t>(ldn) * static_cast<std::size_t>(ldnp);
  const std::size_t layer_d = static_cast<std::size_t>(ldn) * static_cast<std::size_t>(ldm);

  if (ones > 0) {
    for (std::int32_t i = 1; i <= n; ++i) {
      const double value = curve_potential(s, xplusd[i - 1], curve_of_[i - 1], i);
      for (std::int32_t l = 0; l < nq; ++l) f[(i - 1) + l * layer_f] = value;
    }
  }
  if (tens == 0 && hundreds == 0) return;

  // Slots read by the potential of every datum whatever its curve; the
  // reserved slots and the acid constants beyond n_acid are read by none.
  std::array<bool, kParameterCount> read_by_all{};
  for (int k : {slot::pKw, slot::E0, slot::slope, slot::JH, slot::x_JH, slot::JOH, slot::y_JOH,
                slot::C_base, slot::C_CO3, slot::lgB1_CO3, slot::lgB2_CO3}) {
    read_by_all[k - 1] = true;
  }
  for (int j = 1; j <= s.n_acid; ++j) read_by_all[slot::acid(j) - 1] = true;

  for (std::int32_t i = 1; i <= n; ++i) {
    const std::size_t at = static_cast<std::size_t>(i - 1);
    const std::int32_t c = curve_of_[at];
    const double x = xplusd[at];
    const double saved_h = s.h_point[at];
    const double saved_lgh = s.lgh_point[at];
    // The values just computed are the evaluation at the current parameters.
    const double f0 = ones > 0 ? f[at] : curve_potential(s, x, c, i);
    const double h0 = s.h_point[at];
    const double lg0 = s.lgh_point[at];

    if (tens > 0) {
      double* row = fjacb + at;
      auto put = [&](int k, double entry) {
        const std::size_t column = static_cast<std::size_t>(k - 1) * layer_f;
        for (std::int32_t l = 0; l < nq; ++l) row[column + l * layer_b] = entry;
      };
      // Raises slot k by its step, with the constant derived from it, and puts
      // both back exactly as they were.
      auto forward_difference = [&](int k) {
        double& value = s.par[k - 1];
        double* derived = nullptr;
        if (k == slot::pKw) {
          derived = &s.kw;
        } else if (k == slot::lgB1_CO3) {
          derived = &s.k1_co3;
        } else if (k == slot::lgB2_CO3) {
          derived = &s.b2_co3;
        } else if (k >= slot::acid(1) && k <= slot::acid(s.n_acid)) {
          derived = &s.beta_a[k - slot::acid(1)];
        }
        const double step = difference_step(value, beta_fallback, s.fd_step);
        const double saved_value = value;
        const double saved_derived = derived != nullptr ? *derived : 0.0;
        value = saved_value + step;
        if (derived != nullptr) *derived = decimal_power(k == slot::pKw ? -value : value);
        put(k, (curve_potential(s, x, c, i) - f0) / step);
        value = saved_value;
        if (derived != nullptr) *derived = saved_derived;
      };
      for (int k = 1; k <= np; ++k) {
        if (ifixb[k - 1] == 0) {
          put(k, 0.0);
        } else if (k == slot::E0) {
          put(k, 1.0);
        } else if (k == slot::slope) {
          put(k, lg0);
        } else if (k == slot::JH) {
          put(k, std::pow(h0, s.par[slot::x_JH - 1]));
        } else if (k == slot::JOH) {
          put(k, std::pow(s.kw / h0, s.par[slot::y_JOH - 1]));
        } else if (read_by_all[k - 1] || (k >= slot::V0(c) && k <= slot::Shft(c))) {
          forward_difference(k);
        } else {
          // The datum does not read this slot, so the raised evaluation would
          // give f0 again: the entry is (f0 - f0) / step without evaluating.
          put(k, (f0 - f0) / difference_step(s.par[k - 1], beta_fallback, s.fd_step));
        }
      }
    }

    if (hundreds > 0) {
      const double step = difference_step(x, x_fallback, s.fd_step);
      const double entry = (curve_potential(s, x + step, c, i) - f0) / step;
      for (std::int32_t l = 0; l < nq; ++l) fjacd[at + l * layer_d] = entry;
    }

    s.h_point[at] = saved_h;
    s.lgh_point[at] = saved_lgh;
  }
}

}  // namespace quorim::model
