// The cost of the boundary between the library and the model, per model
// call, for the largest task: what the installed wrapper and the layer do
// around a model that does no work, next to the titration model's own work
// for the same request.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/odrpack_boundary.h"
#include "bench/ten_curve_task.h"
#include "odrpack/model_callbacks.h"

namespace quorim::bench {
namespace {

constexpr std::int32_t kIdeval[3] = {1, 10, 100};

// Arg: 0 values, 1 parameter derivatives, 2 volume derivatives.
void BM_BoundaryPerModelCall(benchmark::State& state) {
  start_library();
  TenCurveTask task;
  run::RunContext& run = task.run();
  const std::int32_t n = run.data.n_data;
  const int which = static_cast<int>(state.range(0));
  const odrpack::ModelRoutine no_work = [](auto...) {};
  odrpack::detail::ModelCallbacks callbacks(no_work, n, 1, 70, 1, run.parameters.flags(),
                                            run.data.ifixx.data(), 10001);
  PyObject* callable[3] = {callbacks.values(), callbacks.parameter_derivatives(),
                           callbacks.x_derivatives()};
  const std::size_t out_count = which == 1 ? std::size_t{70} * n : n;
  std::vector<double> out(out_count);
  WrapperCall call(callable[which], n, 70, out_count);
  for (auto _ : state) {
    call(run.parameters.values(), run.data.vm.data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel("IDEVAL " + std::to_string(kIdeval[which]));
}
BENCHMARK(BM_BoundaryPerModelCall)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The titration model's own work for the same request.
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
