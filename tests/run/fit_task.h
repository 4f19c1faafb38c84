// A synthetic calibration task of three curves made from known parameters
// with seeded noise on volume and potential, set up as the task-input reader
// leaves a run: strong acid; strong acid titrated far past its end point,
// where the carbonate of the base shows; a diprotic weak acid.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "model/parameter_table.h"
#include "model/titration_model.h"
#include "run/fit_driver.h"
#include "run/run_context.h"
#include "tests/run/reference_task_file.h"
#include "textio/message_stream.h"

namespace quorim::run::fit_test {

namespace fs = std::filesystem;
namespace slot = model::slot;

struct CurvePlan {
  double v0, th0, ta0, nh;  // initial solution
  double v_first, v_last;   // titrant volumes
  int count;
};

inline constexpr CurvePlan kCurves[3] = {
    {25.0, 0.010, 0.0, 0.0, 0.1, 4.0, 40},
    {20.0, 0.020, 0.0, 0.0, 0.1, 8.0, 50},
    {25.0, 0.002, 0.005, 2.0, 0.1, 4.5, 60},
};

// The parameters the fit estimates, with their true and starting values.
struct FittedSlot {
  int slot;
  double truth, start;
};

inline const std::vector<FittedSlot> kFitted = {
    {slot::pKw, 13.78, 13.9},      {slot::E0, 400.0, 395.0},      {slot::slope, 59.16, 59.0},
    {slot::C_CO3, 0.002, 0.001},   {slot::acid(1), 9.0, 9.3},     {slot::acid(2), 15.0, 15.4},
    {slot::TH0(1), 0.010, 0.0103}, {slot::TH0(2), 0.020, 0.0206}, {slot::TH0(3), 0.002, 0.0021},
};

// A run with its own message file, removed afterwards.
class FitTask {
 public:
  explicit FitTask(double noise = 1.0, std::uint32_t seed = 20070323)
      : messages_path_(fs::temp_directory_path() / ("fit_messages_" + std::to_string(getpid()) +
                                                    "_" + std::to_string(counter()++))),
        messages_(textio::MessageStream::file(messages_path_.string())),
        run_(std::make_unique<RunContext>(files_, geometry_, messages_)) {
    set_parameters(true);
    make_data(noise, seed);
    set_parameters(false);
  }
  ~FitTask() {
    messages_.close();
    std::error_code ignored;
    fs::remove(messages_path_, ignored);
  }
  FitTask(const FitTask&) = delete;
  FitTask& operator=(const FitTask&) = delete;

  RunContext& run() { return *run_; }

  std::vector<std::string> message_lines() const {
    std::ifstream in(messages_path_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // n data spread evenly over the task's curves, the others left out.
  void keep_data(int n) {
    RunContext& r = *run_;
    TitrationData& d = r.data;
    const int all = d.n_data;
    for (int j = 0; j < n; ++j) {
      const int i = j * all / n;
      d.vm[j] = d.vm[i];
      d.em[j] = d.em[i];
      d.we[j] = d.we[i];
      d.wd[j] = d.wd[i];
      d.ifixx[j] = d.ifixx[i];
      d.input_position[j] = d.input_position[i];
      r.curve_of[j] = r.curve_of[i];
      r.curves.curve_last[r.curve_of[j] - 1] = j + 1;
    }
    d.n_data = n;
  }
  // pKw, E0 and the slope fitted with the flag 1, +TH0 of the first curve
  // with a negative flag, all other slots fixed.
  void fit_electrode_and_first_acid_by_a_negative_flag() {
    model::ParameterTable& p = run_->parameters;
    for (int k = 1; k <= 70; ++k) p.flag(k) = 0;
    p.flag(slot::pKw) = 1;
    p.flag(slot::E0) = 1;
    p.flag(slot::slope) = 1;
    p.flag(slot::TH0(1)) = -1;
  }

  // The library's positions for this task, as the writers use them.
  odrpack::WorkPositions positions() const {
    return odrpack::dwinf(run_->data.n_data, 1, 70, 1, 10001, 1, true);
  }
  double weighted_sum_of_squares() const { return run_->controls.work[positions().wssi - 1]; }

  // The task for an independent program.
  void write_task(const fs::path& path) const { write_reference_task(*run_, path); }

 private:
  static int& counter() {
    static int next = 0;
    return next;
  }

  // All slots as the task-input reader leaves them: the true values first
  // (to make the data), then the starting values of the fit.
  void set_parameters(bool truth) {
    model::ParameterTable& p = run_->parameters;
    for (int k = 1; k <= 70; ++k) {
      p.value(k) = 0.0;
      p.flag(k) = 0;
    }
    p.value(slot::E0) = 400.0;
    p.value(slot::slope) = 59.16;
    p.value(slot::x_JH) = 1.0;
    p.value(slot::y_JOH) = 1.0;
    p.value(slot::C_base) = 0.1;
    p.value(slot::lgB1_CO3) = 10.0;
    p.value(slot::lgB2_CO3) = 16.2;
    for (int j = 3; j <= 9; ++j) p.value(slot::acid(j)) = p.value(slot::acid(j) - 1) - 10.0;
    for (int c = 1; c <= 3; ++c) {
      p.value(slot::V0(c)) = kCurves[c - 1].v0;
      p.value(slot::TA0(c)) = kCurves[c - 1].ta0;
    }
    for (const FittedSlot& f : kFitted) {
      p.value(f.slot) = truth ? f.truth : f.start;
      p.flag(f.slot) = 1;
    }
    for (int j = 3; j <= 9; ++j) p.value(slot::acid(j)) = p.value(slot::acid(j) - 1) - 10.0;
  }

  void make_data(double noise, std::uint32_t seed) {
    RunContext& r = *run_;
    double fd_step = 1.0;
    for (int k = 0; k < 9; ++k) fd_step *= 0.1;
    r.model.fd_step = fd_step;
    r.model.n_acid = 2;
    TitrationData& d = r.data;
    std::vector<double> v_true;
    int i = 0;
    for (int c = 1; c <= 3; ++c) {
      const CurvePlan& plan = kCurves[c - 1];
      r.model.nh[c - 1] = plan.nh;
      for (int k = 0; k < plan.count; ++k, ++i) {
        v_true.push_back(plan.v_first + (plan.v_last - plan.v_first) * k / (plan.count - 1));
        r.curve_of[i] = c;
        d.datum_flag[i] = '1';
        d.input_position[i] = i + 1;
      }
      r.curves.curve_last[c - 1] = i;
    }
    r.curves.n_curves = 3;
    d.n_data = i;
    std::vector<double> e_true(i), fjacb(1), fjacd(1);
    std::vector<std::int32_t> ifixx(i, 1);
    std::int32_t istop = 0;
    model::TitrationModel(r.model, r.curve_of)
        .evaluate(i, 1, 70, 1, i, 1, 70, r.parameters.values(), v_true.data(), r.parameters.flags(),
                  ifixx.data(), i, 1, e_true.data(), fjacb.data(), fjacd.data(), istop);
    EXPECT_EQ(istop, 0);
    std::mt19937 random(seed);
    std::normal_distribution<double> normal;
    for (int k = 0; k < i; ++k) {
      const double s_v = std::max(d.s_v_abs, d.s_v_rel * v_true[k]);
      d.vm[k] = v_true[k] + noise * s_v * normal(random);
      d.em[k] = e_true[k] + noise * d.s_e * normal(random);
      const double s_v_measured = std::max(d.s_v_abs, d.s_v_rel * std::abs(d.vm[k]));
      d.wd[k] = 1.0 / (s_v_measured * s_v_measured);
      d.we[k] = 1.0 / (d.s_e * d.s_e);
      d.ifixx[k] = 1;
    }
  }

  fs::path messages_path_;
  TaskFiles files_;
  WindowGeometry geometry_;
  textio::MessageStream messages_;
  std::unique_ptr<RunContext> run_;
};

}  // namespace quorim::run::fit_test
