// A small fitted task for the plot window, set up by hand in a private
// working directory, and a plot screen that plays a script of keys and
// clicks.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/parameter_table.h"
#include "run/fit_driver.h"
#include "run/run_context.h"
#include "run/window/plot_screen.h"
#include "run/window/plot_session.h"
#include "textio/message_stream.h"

namespace quorim::run::plot_test {

namespace fs = std::filesystem;

// Runs a test in its own empty working directory.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& tag)
      : previous_(fs::current_path()),
        dir_(fs::temp_directory_path() / ("quorim_plot_" + std::to_string(getpid()) + "_" + tag)) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  ~WorkingDirectory() {
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  const fs::path& path() const { return dir_; }

 private:
  fs::path previous_;
  fs::path dir_;
};

struct Datum {
  int curve;
  double vm, em, w;  // w: the weight factor of the task input
  double lgh, delta, epsilon;
};

// Three curves: 1 of five data, 2 of four whose first two were omitted in
// the input, 3 of six whose last datum carries the weight 200.
inline std::vector<Datum> small_task_data() {
  std::vector<Datum> data;
  for (int k = 0; k < 5; ++k) {
    data.push_back({1, 0.5 + k, 500.0 - 40.0 * k, 1.0, -(2.3 + k), 0.001 * k, 0.1 * k - 0.2});
  }
  for (int k = 0; k < 4; ++k) {
    data.push_back(
        {2, 0.3 + k, 480.0 - 50.0 * k, k < 2 ? 1e-6 : 1.0, -(3.0 + 2 * k), -0.002 * k, 0.05 * k});
  }
  for (int k = 0; k < 6; ++k) {
    data.push_back({3, 0.2 + 0.8 * k, 450.0 - 30.0 * k, k == 5 ? 200.0 : 1.0, -(4.0 + 1.5 * k),
                    0.0015 * (k - 2), -0.1 * k});
  }
  return data;
}

class PlotTask {
 public:
  PlotTask()
      : messages_(textio::MessageStream::file("/dev/null")),
        run_(std::make_unique<RunContext>(files_, geometry_, messages_)) {
    files_.task_name = textio::TextField("titration");
    RunContext& r = *run_;
    r.settings.plot_window = {20, 30, 1211, 836};
    fill(small_task_data());
    model::ParameterTable& p = r.parameters;
    p.value(model::slot::pKw) = 13.78672;
    p.value(model::slot::slope) = 59.16;
  }
  PlotTask(const PlotTask&) = delete;
  PlotTask& operator=(const PlotTask&) = delete;

  RunContext& run() { return *run_; }
  TaskFiles& files() { return files_; }

  // Stores the data as the reader and the fit leave them.
  void fill(const std::vector<Datum>& data) {
    RunContext& r = *run_;
    TitrationData& d = r.data;
    const int n = static_cast<int>(data.size());
    d.n_data = n;
    r.curves = CurveTable{};
    d.vm_min = d.vm_max = data[0].vm;
    d.em_min = d.em_max = data[0].em;
    for (int i = 1; i <= n; ++i) {
      const Datum& x = data[i - 1];
      d.vm[i - 1] = x.vm;
      d.em[i - 1] = x.em;
      d.we[i - 1] = x.w / (d.s_e * d.s_e);
      const double s_v = std::max(d.s_v_abs, d.s_v_rel * x.vm);
      d.wd[i - 1] = x.w / (s_v * s_v);
      d.ifixx[i - 1] = 1;
      d.datum_flag[i - 1] = x.w >= 1e-5 ? '1' : '0';
      d.input_position[i - 1] = i;
      d.ec0[i - 1] = x.em + 3.0;
      d.vm_min = std::min(d.vm_min, x.vm);
      d.vm_max = std::max(d.vm_max, x.vm);
      d.em_min = std::min(d.em_min, x.em);
      d.em_max = std::max(d.em_max, x.em);
      r.curve_of[i - 1] = x.curve;
      r.curves.n_curves = x.curve;
      r.curves.curve_last[x.curve - 1] = i;
      r.model.lgh_point[i - 1] = x.lgh;
      r.controls.make_work_arrays();
      WorkArray& work = r.controls.work;
      work[i - 1] = x.delta;
      work[n + i - 1] = x.epsilon;
      work[2 * n + i - 1] = x.vm + x.delta;
      work[3 * n + i - 1] = x.em + x.epsilon;
    }
    fetch_fit_results(r);
    // Omitted counts at both ends of each curve.
    for (int c = 1; c <= r.curves.n_curves; ++c) {
      const int first = r.curves.first_datum(c), last = r.curves.last_datum(c);
      int start = 0, end = 0;
      while (first + start <= last && d.datum_flag[first + start - 1] == '0') ++start;
      while (last - end >= first && d.datum_flag[last - end - 1] == '0') ++end;
      r.curves.skip_start[c - 1] = start;
      r.curves.skip_end[c - 1] = end;
    }
  }

 private:
  TaskFiles files_;
  WindowGeometry geometry_;
  textio::MessageStream messages_;
  std::unique_ptr<RunContext> run_;
};

// One key or click that csrpos reports; positions from the top of the page.
struct ScreenInput {
  std::int32_t code;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

inline ScreenInput key(char c) { return {static_cast<unsigned char>(c)}; }
inline ScreenInput enter() { return {kit::kKeyReturn}; }

class ScriptedScreen : public PlotScreen {
 public:
  std::deque<ScreenInput> script;
  std::vector<std::string> calls;
  std::vector<std::pair<std::int32_t, std::int32_t>> cursor_moves;
  int sendbf_count = 0;

  void type(const std::string& text) {
    for (char c : text) script.push_back(key(c));
  }
  // A click of mouse button 1 at a point given from the bottom of a page of
  // `page_height`.
  void click(std::int32_t x, std::int32_t y, std::int32_t page_height) {
    script.push_back({kit::kKeyButton1, x, page_height - y});
  }

  void close_window() override { calls.push_back("close_window"); }
  void open_plot_window(kit::Plot&, const PlotWindowGeometry&, std::string_view title) override {
    calls.push_back("open_plot_window " + std::string(title));
  }
  void winkey(std::string_view k) override { calls.push_back("winkey " + std::string(k)); }
  void wintit(std::string_view t) override { calls.push_back("wintit " + std::string(t)); }
  void csrmod(std::string_view mode, std::string_view) override { mode_ = std::string(mode); }
  std::int32_t csrpos(std::int32_t& x, std::int32_t& y) override {
    if (mode_ == "SET") {
      cursor_moves.emplace_back(x, y);
      return 0;
    }
    if (mode_ != "READ") throw std::logic_error("csrpos before csrmod READ");
    if (script.empty()) throw std::runtime_error("the script has ended");
    const ScreenInput input = script.front();
    script.pop_front();
    x = input.x;
    y = input.y;
    return input.code;
  }
  void sendbf() override {
    ++sendbf_count;
    calls.push_back("sendbf");
  }
  void winmod(std::string_view m) override { calls.push_back("winmod " + std::string(m)); }

 private:
  std::string mode_;
};

}  // namespace quorim::run::plot_test
