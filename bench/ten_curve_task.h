// A task of 10 curves and 9,999 data made from known parameters with seeded
// noise, set up in a run as the task-input reader leaves it: strong acids and
// a diprotic weak acid, titrated with a base that carries carbonate.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "model/parameter_table.h"
#include "model/titration_model.h"
#include "run/run_context.h"
#include "textio/message_stream.h"

namespace quorim::bench {

namespace slot = model::slot;

// The constructor sets the true parameters, computes the data from them and then replaces them
// with the starting values. After that, run() holds the starting values, and reset() puts them
// back after each fit.
class TenCurveTask {
 public:
  static constexpr int kCurves = 10;
  static constexpr int kData = 9999;

  // run_ is built from references to files_, geometry_ and messages_. It depends on those members
  // being declared, and so constructed, before it.
  TenCurveTask()
      : messages_(textio::MessageStream::console(stderr)),
        run_(std::make_unique<run::RunContext>(files_, geometry_, messages_)) {
    set_parameters(true);
    make_data();
    set_parameters(false);
  }

  run::RunContext& run() { return *run_; }
  const std::vector<double>& start() const { return start_; }

  // Puts the starting values back for the next fit.
  void reset() { std::copy(start_.begin(), start_.end(), run_->parameters.values()); }

  // The task as a task input with the starting values; its reader gives
  // the volume weights from the measured volumes.
  void write_task_input(const std::filesystem::path& path) const {
    std::FILE* out = std::fopen(path.c_str(), "w");
    // If the file cannot be opened, nothing is written and the caller is not told.
    if (out == nullptr) return;
    const run::RunContext& r = *run_;
    const model::ParameterTable& p = r.parameters;
    // %.17g writes each double with enough digits to read back the same value.
    std::fprintf(out, "%.17g /\n%.17g %.17g /\n", r.data.s_e, r.data.s_v_abs, r.data.s_v_rel);
    for (int k : {slot::pKw, slot::E0, slot::slope, slot::JH, slot::JOH, slot::C_base, slot::C_CO3,
                  slot::lgB1_CO3, slot::lgB2_CO3}) {
      // start_ is indexed from 0 and slots from 1, so slot k is start_[k - 1].
      std::fprintf(out, "%.17g %d /\n", start_[k - 1], p.flag(k));
    }
    std::fprintf(out, "%d /\n", r.model.n_acid);
    for (int j = 1; j <= r.model.n_acid; ++j) {
      std::fprintf(out, "%.17g %d /\n", start_[slot::acid(j) - 1], p.flag(slot::acid(j)));
    }
    // i runs on across curves. curve_last holds the index one past each curve's last datum, which
    // ends the inner loop.
    int i = 0;
    for (int c = 1; c <= kCurves; ++c) {
      if (c > 1) std::fprintf(out, "-1.0 /\n");
      std::fprintf(out, "%.17g /\n", r.model.nh[c - 1]);
      for (int k = slot::V0(c); k <= slot::Shft(c); ++k) {
        std::fprintf(out, "%.17g %d /\n", start_[k - 1], p.flag(k));
      }
      for (; i < r.curves.curve_last[c - 1]; ++i) {
        std::fprintf(out, "%.17g %.17g 1\n", r.data.vm[i], r.data.em[i]);
      }
    }
    std::fclose(out);
  }

 private:
  // The weak acid is in curves 3, 6 and 9.
  static bool weak_acid(int c) { return c % 3 == 0; }

  void set_parameters(bool truth) {
    model::ParameterTable& p = run_->parameters;
    // All 70 slots are cleared first, so any slot not set below is 0 and held fixed.
    for (int k = 1; k <= 70; ++k) {
      p.value(k) = 0.0;
      p.flag(k) = 0;
    }
    auto fitted = [&](int k, double true_value, double start_value) {
      p.value(k) = truth ? true_value : start_value;
      p.flag(k) = 1;
    };
    fitted(slot::pKw, 13.78, 13.9);
    fitted(slot::E0, 400.0, 395.0);
    fitted(slot::slope, 59.16, 59.0);
    p.value(slot::x_JH) = 1.0;
    p.value(slot::y_JOH) = 1.0;
    p.value(slot::C_base) = 0.1;
    fitted(slot::C_CO3, 0.002, 0.001);
    p.value(slot::lgB1_CO3) = 10.0;
    p.value(slot::lgB2_CO3) = 16.2;
    fitted(slot::acid(1), 9.0, 9.3);
    fitted(slot::acid(2), 15.0, 15.4);
    // Constants 3 to 9 each lie 10 below the one before. From the true acid(2) = 15.0 that gives
    // 5.0, -5.0, and so on.
    for (int j = 3; j <= 9; ++j) p.value(slot::acid(j)) = p.value(slot::acid(j) - 1) - 10.0;
    for (int c = 1; c <= kCurves; ++c) {
      p.value(slot::V0(c)) = 25.0;
      p.value(slot::TA0(c)) = weak_acid(c) ? 0.005 : 0.0;
      // A strong-acid curve c has th0 = 0.008 + 0.001 c, for example 0.009 for curve 1 and 0.018
      // for curve 10. Its start is 3 % higher.
      const double th0 = weak_acid(c) ? 0.002 : 0.008 + 0.001 * c;
      fitted(slot::TH0(c), th0, th0 * 1.03);
    }
    // Only the starting-value call records start_.
    if (!truth) start_.assign(p.values(), p.values() + 70);
  }

  void make_data() {
    run::RunContext& r = *run_;
    double fd_step = 1.0;
    // Nine multiplications by 0.1 give a step of about 1e-9.
    for (int k = 0; k < 9; ++k) fd_step *= 0.1;
    r.model.fd_step = fd_step;
    r.model.n_acid = 2;
    std::vector<double> v_true;
    int i = 0;
    for (int c = 1; c <= kCurves; ++c) {
      r.model.nh[c - 1] = weak_acid(c) ? 2.0 : 0.0;
      // 9999 / 10 = 999 with 9 left over, so curves 1 to 9 get 1000 data and curve 10 gets 999.
      const int count = kData / kCurves + (c <= kData % kCurves ? 1 : 0);
      for (int k = 0; k < count; ++k, ++i) {
        // The volumes are evenly spaced from 0.05 to 4.55 inclusive. count - 1 is at least 998
        // here, so the division is safe.
        v_true.push_back(0.05 + 4.5 * k / (count - 1));
        r.curve_of[i] = c;
        r.data.datum_flag[i] = '1';
        r.data.input_position[i] = i + 1;
      }
      r.curves.curve_last[c - 1] = i;
    }
    r.curves.n_curves = kCurves;
    r.data.n_data = i;
    std::vector<double> e_true(i), unused(1);
    std::vector<std::int32_t> ifixx(i, 1);
    std::int32_t istop = 0;
    // Only values are requested (ideval 1), so the one-element arrays stand in for the derivative
    // outputs, and istop is not checked.
    model::TitrationModel(r.model, r.curve_of)
        .evaluate(i, 1, 70, 1, i, 1, 70, r.parameters.values(), v_true.data(), r.parameters.flags(),
                  ifixx.data(), i, 1, e_true.data(), unused.data(), unused.data(), istop);
    // The fixed seed gives the same data on every run with the same standard library.
    std::mt19937 random(1995);
    std::normal_distribution<double> normal;
    run::TitrationData& d = r.data;
    for (int k = 0; k < i; ++k) {
      // The volume error is the larger of the absolute and relative errors at the true volume. The
      // weights are the inverse squares of the errors.
      const double s_v = std::max(d.s_v_abs, d.s_v_rel * v_true[k]);
      d.vm[k] = v_true[k] + s_v * normal(random);
      d.em[k] = e_true[k] + d.s_e * normal(random);
      d.wd[k] = 1.0 / (s_v * s_v);
      d.we[k] = 1.0 / (d.s_e * d.s_e);
      d.ifixx[k] = 1;
    }
  }

  run::TaskFiles files_;
  run::WindowGeometry geometry_;
  textio::MessageStream messages_;
  std::unique_ptr<run::RunContext> run_;
  std::vector<double> start_;
};

}  // namespace quorim::bench
