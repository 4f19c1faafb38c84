// A whole fit of the largest task, 10 curves and 9,999 data: its time and
// the share spent in the titration model (the rest is the library's own
// work, its boundary with the model and the child process of each fit).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/fit_library.h"
#include "bench/ten_curve_task.h"
#include "model/datum_pool.h"
#include "run/fit_driver.h"

namespace quorim::bench {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The fit's threads for the model: the argument, through the variable the
// fit driver reads.
void use_threads(benchmark::State& state) {
  setenv("QUORIM_FIT_THREADS", std::to_string(state.range(0)).c_str(), 1);
  state.counters["threads"] = static_cast<double>(state.range(0));
}

// Pages first touched so far by this process and by its ended children.
double page_faults(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

void BM_WholeFit(benchmark::State& state) {
  start_library();
  use_threads(state);
  TenCurveTask task;
  const double own = page_faults(RUSAGE_SELF);
  const double children = page_faults(RUSAGE_CHILDREN);
  for (auto _ : state) {
    task.reset();
    run::run_fit(task.run());
  }
  const double fits = static_cast<double>(state.iterations());
  state.counters["info"] = task.run().controls.info;
  state.counters["page_faults_per_fit"] = (page_faults(RUSAGE_SELF) - own) / fits;
  state.counters["child_page_faults_per_fit"] = (page_faults(RUSAGE_CHILDREN) - children) / fits;
}
BENCHMARK(BM_WholeFit)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// What the model did in the fit's child, brought back with the model's memory.
struct ModelTime {
  double seconds = 0.0;
  double calls[3] = {0, 0, 0};  // IDEVAL 1, 10, 100
  double reused_values = 0;     // derivative calls that took the latest values
};

// The same fit with the model timed.
void BM_WholeFitShares(benchmark::State& state) {
  start_library();
  use_threads(state);
  TenCurveTask task;
  run::RunContext& run = task.run();
  const std::int32_t n = run.data.n_data;

  ModelTime timing;
  model::TitrationModel titration_model(run.model, run.curve_of, model::fit_thread_count());
  const odrpack::ModelRoutine timed =
      [&](std::int32_t n_, std::int32_t m, std::int32_t np, std::int32_t nq, std::int32_t ldn,
          std::int32_t ldm, std::int32_t ldnp, const double* beta, const double* xplusd,
          const std::int32_t* ifixb, const std::int32_t* ifixx, std::int32_t ldifx,
          std::int32_t ideval, double* f, double* fjacb, double* fjacd, std::int32_t& istop) {
        const auto start = Clock::now();
        titration_model.evaluate(n_, m, np, nq, ldn, ldm, ldnp, beta, xplusd, ifixb, ifixx, ldifx,
                                 ideval, f, fjacb, fjacd, istop);
        timing.seconds += seconds_since(start);
        timing.calls[ideval == 1 ? 0 : ideval == 10 ? 1 : 2] += 1;
        timing.reused_values = static_cast<double>(titration_model.reused_value_calls());
      };
  const odrpack::SharedRegion model_writes[] = {{&run.model, sizeof run.model},
                                                {&timing, sizeof timing}};
  run::FitControls& c = run.controls;
  c.make_work_arrays();
  double total = 0.0;
  for (auto _ : state) {
    task.reset();
    timing = ModelTime{};
    const auto start = Clock::now();
    odrpack::dodrc(timed, n, 1, 70, 1, run.parameters.values(), run.data.em.data(), 10001,
                   run.data.vm.data(), 10001, run.data.we.data(), 10001, 1, run.data.wd.data(),
                   10001, 1, run.parameters.flags(), run.data.ifixx.data(), 10001, 20, 14, -1.0,
                   -1.0, -1.0, 400, 2212, 0, 0, c.stpb.data(), c.stpd.data(), 10001, c.sclb.data(),
                   c.scld.data(), 10001, c.work.data(), run::kWorkLength, c.iwork.data(),
                   run::kIworkLength, c.info, model_writes);
    total = seconds_since(start);
  }
  state.counters["info"] = c.info;
  state.counters["model_share"] = timing.seconds / total;
  state.counters["outside_model_share"] = 1.0 - timing.seconds / total;
  state.counters["calls_values"] = timing.calls[0];
  state.counters["calls_dbeta"] = timing.calls[1];
  state.counters["calls_dx"] = timing.calls[2];
  state.counters["reused_values"] = timing.reused_values;
}
BENCHMARK(BM_WholeFitShares)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace quorim::bench
