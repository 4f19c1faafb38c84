// Drawing the plot page of a run and writing it as PNG and as PDF.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "kit/plot/plot.h"
#include "tests/kit/sample_page.h"

namespace {

namespace fs = std::filesystem;
using quorim::kit::Plot;

// Each process gets its own folder, named with its process id, so benchmark runs at the same time
// do not share files; create_directories leaves an existing folder as it is.
fs::path bench_directory() {
  const fs::path dir =
      fs::temp_directory_path() / ("quorim_kit_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

// Each iteration draws a new page and writes it through disfin. Removing the file the plot reports
// as written is kept out of the timing, so only drawing and writing are measured.
void draw_and_write(benchmark::State& state, const char* keyword, const char* extension) {
  const fs::path dir = bench_directory();
  const std::string path = (dir / (std::string("page") + extension)).string();
  for (auto _ : state) {
    Plot plot;
    quorim::kit::sample::set_up_page(plot, {keyword, path});
    quorim::kit::sample::draw_graphs(plot);
    plot.disfin();
    state.PauseTiming();
    fs::remove(plot.file_written());
    state.ResumeTiming();
  }
  // The folder goes only after the loop, so all iterations write into the same folder.
  fs::remove_all(dir);
}

void BM_DrawPage(benchmark::State& state) {
  for (auto _ : state) {
    Plot plot;
    // Without disfin nothing is written, so the path is never created. Only building the page
    // items is timed.
    quorim::kit::sample::set_up_page(plot, {"PNG ", "unused.png"});
    quorim::kit::sample::draw_graphs(plot);
    // Using the item count keeps the compiler from dropping the drawing.
    benchmark::DoNotOptimize(plot.current_page().items.size());
  }
}
BENCHMARK(BM_DrawPage)->Unit(benchmark::kMillisecond);

void BM_DrawAndWritePng(benchmark::State& state) { draw_and_write(state, "PNG ", ".png"); }
BENCHMARK(BM_DrawAndWritePng)->Unit(benchmark::kMillisecond);

void BM_DrawAndWritePdf(benchmark::State& state) { draw_and_write(state, "PDF ", ".pdf"); }
BENCHMARK(BM_DrawAndWritePdf)->Unit(benchmark::kMillisecond);

}  // namespace
