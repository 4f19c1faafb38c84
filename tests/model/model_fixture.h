// A titration task for the model tests: parameter table, model state,
// curve numbers and corrected volumes, with helpers that derive the
// constants of a parameter vector the way a model call does.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "model/curve_potential.h"
#include "model/model_state.h"
#include "model/parameter_table.h"
#include "model/titration_model.h"

namespace quorim::model::testing {

struct Task {
  ParameterTable table;
  ModelState state;
  CurveOf curve_of{};
  std::vector<double> x;            // corrected volume of datum i at i - 1
  std::vector<std::int32_t> ifixx;  // 0: volume exact
  int n() const { return static_cast<int>(x.size()); }

  void add_datum(int curve, double volume, std::int32_t free_volume = 1) {
    curve_of[x.size()] = curve;
    x.push_back(volume);
    ifixx.push_back(free_volume);
  }

  // Constants of the current table values, as the model derives them.
  void derive() {
    for (int k = 1; k <= kParameterCount; ++k) state.par[k - 1] = table.value(k);
    state.kw = std::pow(10.0, -table.value(slot::pKw));
    state.k1_co3 = std::pow(10.0, table.value(slot::lgB1_CO3));
    state.b2_co3 = std::pow(10.0, table.value(slot::lgB2_CO3));
    for (int j = 1; j <= kAcidCapacity; ++j) {
      state.beta_a[j - 1] = j <= state.n_acid ? std::pow(10.0, table.value(slot::acid(j))) : 0.0;
    }
  }
};

// Electrode and titrant of a typical glass-electrode calibration.
inline void set_electrode(Task& task) {
  ParameterTable& t = task.table;
  t.value(slot::pKw) = 13.8;
  t.value(slot::E0) = 400.0;
  t.value(slot::slope) = 59.16;
  t.value(slot::JH) = 30.0;
  t.value(slot::x_JH) = 1.0;
  t.value(slot::JOH) = -20.0;
  t.value(slot::y_JOH) = 1.0;
  t.value(slot::C_base) = 0.1;
  t.value(slot::lgB1_CO3) = 10.0;
  t.value(slot::lgB2_CO3) = 16.3;
  task.state.fd_step = std::pow(0.1, 9);
}

// Three curves titrated with base of carbonate concentration c_co3: curve 1
// a strong acid alone, curves 2 and 3 a triprotic weak acid; every curve
// runs well past its equivalence point, and all slots but the reserved ones
// are fitted, the junction exponents and the idle slots included.
inline Task mixed_task(double c_co3 = 0.002) {
  Task task;
  set_electrode(task);
  ParameterTable& t = task.table;
  t.value(slot::C_CO3) = c_co3;
  task.state.n_acid = 3;
  t.value(slot::acid(1)) = 6.4;
  t.value(slot::acid(2)) = 11.16;
  t.value(slot::acid(3)) = 14.29;
  for (int j = 4; j <= kAcidCapacity; ++j) t.value(slot::acid(j)) = t.value(slot::acid(j - 1)) - 10;
  const double v0[] = {50.0, 40.0, 60.0};
  const double th0[] = {0.01, 0.002, -0.001};
  const double ta0[] = {0.0, 0.004, 0.003};
  const double nh[] = {0.0, 3.0, 3.0};
  const double shift[] = {0.0, 1.5, -2.0};
  for (int k = 1; k <= 3; ++k) {
    t.value(slot::V0(k)) = v0[k - 1];
    t.value(slot::TH0(k)) = th0[k - 1];
    t.value(slot::TA0(k)) = ta0[k - 1];
    t.value(slot::Shft(k)) = shift[k - 1];
    task.state.nh[k - 1] = nh[k - 1];
    // Base needed to neutralise all protons of the curve, then 60 % more.
    const double end = 1.6 * (nh[k - 1] * ta0[k - 1] + th0[k - 1]) * v0[k - 1] / 0.1;
    const int points = 12;
    for (int p = 0; p < points; ++p) task.add_datum(k, end * (p + 0.4) / points);
  }
  for (int k = 1; k <= kParameterCount; ++k) t.flag(k) = k >= 8 && k <= 17 ? 0 : 1;
  return task;
}

// One model call on the task's arrays, with the layout the regression
// library uses for M = NQ = 1.
struct Outputs {
  std::vector<double> f, fjacb, fjacd;
  explicit Outputs(int n, double fill = 7777.0)
      : f(n, fill), fjacb(static_cast<std::size_t>(n) * kParameterCount, fill), fjacd(n, fill) {}
  double jacb(int n, int i, int k) const { return fjacb[(i - 1) + (k - 1) * n]; }
};

inline std::int32_t call_model(TitrationModel& model, Task& task, int ideval, Outputs& out) {
  std::int32_t istop = -1;
  const int n = task.n();
  model.evaluate(n, 1, kParameterCount, 1, n, 1, kParameterCount, task.table.values(),
                 task.x.data(), task.table.flags(), task.ifixx.data(), n, ideval, out.f.data(),
                 out.fjacb.data(), out.fjacd.data(), istop);
  return istop;
}

inline std::int32_t call_model(Task& task, int ideval, Outputs& out) {
  TitrationModel model(task.state, task.curve_of);
  return call_model(model, task, ideval, out);
}

}  // namespace quorim::model::testing
