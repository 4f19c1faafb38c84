// Cost of the model routine per datum, in units of one curve_potential
// evaluation, on a full task: 9,999 data in 10 curves of a triprotic acid
// titrated with carbonated base, 25 fitted parameters (pKw, E0, ln10RTzF,
// C_base, C_CO3 and +TH0 and TA0 of every curve).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "model/curve_potential.h"
#include "model/parameter_table.h"
#include "model/titration_model.h"

namespace {

using namespace quorim::model;

struct FullTask {
  ParameterTable table;
  ModelState state;
  CurveOf curve_of{};
  std::vector<double> x;
  std::vector<std::int32_t> ifixx;
  std::vector<double> f, fjacb, fjacd;
  int n = 0;
  double seconds_per_evaluation = 0.0;
  double seconds_per_repeated_evaluation = 0.0;

  FullTask() {
    table.value(slot::pKw) = 13.8;
    table.value(slot::E0) = 400.0;
    table.value(slot::slope) = 59.16;
    table.value(slot::JH) = 30.0;
    table.value(slot::x_JH) = 1.0;
    table.value(slot::JOH) = -20.0;
    table.value(slot::y_JOH) = 1.0;
    table.value(slot::C_base) = 0.1;
    table.value(slot::C_CO3) = 0.002;
    table.value(slot::lgB1_CO3) = 10.0;
    table.value(slot::lgB2_CO3) = 16.3;
    table.value(slot::acid(1)) = 6.4;
    table.value(slot::acid(2)) = 11.16;
    table.value(slot::acid(3)) = 14.29;
    for (int j = 4; j <= kAcidCapacity; ++j) {
      table.value(slot::acid(j)) = table.value(slot::acid(j - 1)) - 10.0;
    }
    state.n_acid = 3;
    state.fd_step = std::pow(0.1, 9);
    for (int k : {slot::pKw, slot::E0, slot::slope, slot::C_base, slot::C_CO3}) table.flag(k) = 1;
    for (int c = 1; c <= kCurveCapacity; ++c) {
      const double v0 = 40.0 + c, th0 = 0.001 * c, ta0 = 0.002 + 0.0002 * c;
      table.value(slot::V0(c)) = v0;
      table.value(slot::TH0(c)) = th0;
      table.value(slot::TA0(c)) = ta0;
      table.value(slot::Shft(c)) = 0.1 * c;
      table.flag(slot::TH0(c)) = 1;
      table.flag(slot::TA0(c)) = 1;
      state.nh[c - 1] = 3.0;
      // From the start to 50 % past the equivalence point.
      const double end = 1.5 * (3.0 * ta0 + th0) * v0 / 0.1;
      const int points = c < kCurveCapacity ? 1000 : 999;
      for (int p = 0; p < points; ++p) {
        curve_of[x.size()] = c;
        x.push_back(end * (p + 0.5) / points);
        ifixx.push_back(1);
      }
    }
    n = static_cast<int>(x.size());
    f.assign(n, 0.0);
    fjacb.assign(static_cast<std::size_t>(n) * kParameterCount, 0.0);
    fjacd.assign(n, 0.0);
    call(1);  // derived constants for the evaluations below
    seconds_per_evaluation = time_evaluations(1);
    seconds_per_repeated_evaluation = time_evaluations(7);
  }

  std::int32_t call(std::int32_t ideval) {
    TitrationModel model(state, curve_of);
    std::int32_t istop = 0;
    model.evaluate(n, 1, kParameterCount, 1, n, 1, kParameterCount, table.values(), x.data(),
                   table.flags(), ifixx.data(), n, ideval, f.data(), fjacb.data(), fjacd.data(),
                   istop);
    return istop;
  }

  // Each datum evaluated `repeats` times in a row, as the forward
  // differences do; the bisection then takes the same branches again.
  double evaluate_all(int repeats) {
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) {
      for (int r = 0; r < repeats; ++r) {
        sum += curve_potential(state, x[i - 1], curve_of[i - 1], i);
      }
    }
    return sum;
  }

  // Mean time of one evaluation over the task's data.
  double time_evaluations(int repeats) {
    using clock = std::chrono::steady_clock;
    long evaluations = 0;
    const auto start = clock::now();
    double elapsed = 0.0;
    while (elapsed < 0.5) {
      benchmark::DoNotOptimize(evaluate_all(repeats));
      evaluations += static_cast<long>(n) * repeats;
      elapsed = std::chrono::duration<double>(clock::now() - start).count();
    }
    return elapsed / static_cast<double>(evaluations);
  }

  // Evaluations per datum that can change an output: the values, or for the
  // derivatives one base evaluation, one per fitted slot outside 2, 3, 4
  // and 6 that the datum's curve reads, and one raised volume.
  double needed_evaluations(std::int32_t ideval) const {
    if (ideval % 10 > 0 && ideval < 10) return 1.0;
    int global = 0;
    for (int k = 1; k < slot::V0(1); ++k) {
      const bool analytic = k == slot::E0 || k == slot::slope || k == slot::JH || k == slot::JOH;
      if (table.flag(k) != 0 && !analytic) ++global;
    }
    double total = 0.0;
    for (int i = 0; i < n; ++i) {
      int own = 0;
      for (int k = slot::V0(curve_of[i]); k <= slot::Shft(curve_of[i]); ++k) {
        own += table.flag(k) != 0;
      }
      total += 1 + (ideval / 10 % 10 > 0 ? global + own : 0) + (ideval / 100 % 10 > 0 ? 1 : 0);
    }
    return total / n;
  }
};

FullTask& full_task() {
  static FullTask task;
  return task;
}

void BM_CurvePotential(benchmark::State& state) {
  FullTask& task = full_task();
  for (auto _ : state) benchmark::DoNotOptimize(task.evaluate_all(1));
  state.SetItemsProcessed(state.iterations() * task.n);
}
BENCHMARK(BM_CurvePotential)->Unit(benchmark::kMillisecond);

void BM_TitrationModel(benchmark::State& state) {
  FullTask& task = full_task();
  const auto ideval = static_cast<std::int32_t>(state.range(0));
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  for (auto _ : state) {
    if (task.call(ideval) != 0) state.SkipWithError("vector rejected");
    benchmark::ClobberMemory();
  }
  const double seconds = std::chrono::duration<double>(clock::now() - start).count();
  const double seconds_per_datum = seconds / static_cast<double>(state.iterations()) / task.n;
  const double needed = task.needed_evaluations(ideval);
  state.SetItemsProcessed(state.iterations() * task.n);
  // Cost in evaluations of all data in turn, and in evaluations repeated
  // per datum (the dearer unit of the two for the derivatives).
  const double per_datum = seconds_per_datum / task.seconds_per_evaluation;
  const double per_datum_repeated = seconds_per_datum / task.seconds_per_repeated_evaluation;
  state.counters["evaluations_per_datum"] = per_datum;
  state.counters["repeated_evaluations_per_datum"] = per_datum_repeated;
  state.counters["needed_per_datum"] = needed;
  state.counters["cost_over_needed"] = per_datum / needed;
  state.counters["cost_over_needed_repeated"] = per_datum_repeated / needed;
}
BENCHMARK(BM_TitrationModel)->Arg(1)->Arg(110)->Unit(benchmark::kMillisecond);

}  // namespace
