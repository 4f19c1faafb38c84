// The titration model's work per model call for the largest task, for each
// kind of request the fit makes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/ten_curve_task.h"
#include "model/curve_potential.h"
#include "model/datum_pool.h"

namespace quorim::bench {
namespace {

constexpr std::int32_t kIdeval[3] = {1, 10, 100};

// Arg: 0 values, 1 parameter derivatives, 2 volume derivatives.
void BM_TitrationModelCall(benchmark::State& state) {
  TenCurveTask task;
  run::RunContext& run = task.run();
  const std::int32_t n = run.data.n_data;
  const int which = static_cast<int>(state.range(0));
  std::vector<double> f(n), fjacb(std::size_t{70} * n), fjacd(n);
  model::TitrationModel model(run.model, run.curve_of);
  for (auto _ : state) {
    std::int32_t istop = 0;
    model.evaluate(n, 1, 70, 1, n, 1, 70, run.parameters.values(), run.data.vm.data(),
                   run.parameters.flags(), run.data.ifixx.data(), 10001, kIdeval[which], f.data(),
                   fjacb.data(), fjacd.data(), istop);
    benchmark::DoNotOptimize(fjacb.data());
  }
  state.SetLabel("IDEVAL " + std::to_string(kIdeval[which]));
}
BENCHMARK(BM_TitrationModelCall)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The values of the first n data of the largest task on the given number of
// threads of an eight-thread pool, one thread without the pool: where the
// threads begin to pay for their wake-up sets the model's work per thread.
void BM_PoolRound(benchmark::State& state) {
  TenCurveTask task;
  run::RunContext& run = task.run();
  const auto n = static_cast<std::int32_t>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  model::ModelState& s = run.model;
  std::vector<double> f(static_cast<std::size_t>(n)), unused(std::size_t{70} * n);
  model::TitrationModel model(s, run.curve_of);  // derives the constants
  std::int32_t istop = 0;
  model.evaluate(n, 1, 70, 1, n, 1, 70, run.parameters.values(), run.data.vm.data(),
                 run.parameters.flags(), run.data.ifixx.data(), 10001, 1, f.data(), unused.data(),
                 unused.data(), istop);
  const model::PotentialInputs in = model::inputs_of(s);
  const model::DatumPool::Block values = [&](std::int32_t begin, std::int32_t end) {
    for (std::int32_t i = begin; i < end; ++i) {
      f[i] = model::potential(in, run.data.vm[i], run.curve_of[i], s.h_point[i]).value;
    }
  };
  model::DatumPool pool(8);
  for (auto _ : state) {
    if (threads == 1) {
      values(0, n);
    } else {
      pool.run(n, 32, threads, values);
    }
    benchmark::DoNotOptimize(f.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PoolRound)
    ->ArgNames({"data", "threads"})
    ->ArgsProduct({{250, 500, 1000, 2000, 4000, 9999}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
}  // namespace quorim::bench
