// The titration model's work per model call for the largest task, for each
// kind of request the fit makes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/ten_curve_task.h"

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

}  // namespace
}  // namespace quorim::bench
