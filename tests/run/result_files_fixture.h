// A run after its fit, set up by hand in a private temporary directory, for
// the writers of the result files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/parameter_table.h"
#include "odrpack/odrpack.h"
#include "run/fit_driver.h"
#include "run/run_context.h"
#include "textio/message_stream.h"

namespace quorim::run::result_files_test {

namespace fs = std::filesystem;

// One stored datum with what the fit left for it.
struct StoredDatum {
  int curve;
  double vm, em, we, wd;
  char flag;
  std::int32_t input_position;
  double lgh, delta, epsilon;
};

inline std::vector<std::string> lines_of_text(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ResultFilesTest : public ::testing::Test {
 protected:
  ResultFilesTest()
      : dir_(fs::temp_directory_path() /
             ("quorim_results_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    messages_path_ = dir_ / "messages.txt";
    messages_ = std::make_unique<textio::MessageStream>(
        textio::MessageStream::file(messages_path_.string()));
    files_.task_name = textio::TextField((dir_ / "task").string());
    files_.input_name = textio::TextField("task.tid");
    files_.run_mode = textio::TextField("-");
    files_.curves_name = textio::TextField((dir_ / "task.crv").string());
    files_.results_name = textio::TextField((dir_ / "task.res").string());
    files_.ph_values_name = textio::TextField((dir_ / "task.phv").string());
    files_.modified_input_name = textio::TextField((dir_ / "task.cin").string());
    run_ = std::make_unique<RunContext>(files_, geometry_, *messages_);
    run_->controls.make_work_arrays();  // as a fit leaves them
  }

  ~ResultFilesTest() override {
    run_.reset();
    messages_.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  RunContext& run() { return *run_; }
  // Another run on the same files and message stream.
  std::unique_ptr<RunContext> new_run() {
    return std::make_unique<RunContext>(files_, geometry_, *messages_);
  }
  TaskFiles& files() { return files_; }
  const fs::path& dir() const { return dir_; }

  // Stores the data in the order given (each curve sorted by volume) with
  // their fit results; the curve table follows from their curve numbers.
  void store_data(const std::vector<StoredDatum>& data) {
    RunContext& r = *run_;
    const auto n = static_cast<std::int32_t>(data.size());
    r.data.n_data = n;
    r.curves.n_curves = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
      const StoredDatum& d = data[i - 1];
      const int x = i - 1;
      r.data.vm[x] = d.vm;
      r.data.em[x] = d.em;
      r.data.we[x] = d.we;
      r.data.wd[x] = d.wd;
      r.data.ifixx[x] = d.wd == 0.0 ? 0 : 1;
      r.data.datum_flag[x] = d.flag;
      r.data.input_position[x] = d.input_position;
      r.data.ec0[x] = d.em + 0.5;
      r.data.ec0_given = true;
      r.curve_of[x] = d.curve;
      r.model.lgh_point[x] = d.lgh;
      r.model.h_point[x] = std::pow(10.0, d.lgh);
      r.curves.n_curves = d.curve;
      r.curves.curve_last[d.curve - 1] = i;
      WorkArray& work = r.controls.work;
      work[x] = d.delta;
      work[n + x] = d.epsilon;
      work[2 * n + x] = d.vm + d.delta;
      work[3 * n + x] = d.em + d.epsilon;
    }
    // Positions of the per-parameter blocks and the counts, as the fit
    // driver asks the library for them.
    work_positions_ =
        odrpack::dwinf(n, 1, model::kParameterCount, 1, model::kDatumCapacity, 1, true);
    iwork_positions_ = odrpack::diwinf(1, model::kParameterCount, 1);
    fetch_fit_results(r);
  }

  void set_parameter(int slot, double value, std::int32_t flag) {
    run_->parameters.value(slot) = value;
    run_->parameters.flag(slot) = flag;
  }
  // Standard deviation and initial value of the last fit of a slot.
  void set_fit_of(int slot, double standard_deviation, double initial_value) {
    run_->controls.work[work_positions_.sdi + slot - 2] = standard_deviation;
    run_->controls.work[work_positions_.beta0i + slot - 2] = initial_value;
    fetch_fit_results(*run_);
  }
  void set_counts(std::int32_t niter, std::int32_t nfev, std::int32_t njev, std::int32_t irank,
                  std::int32_t npp) {
    std::vector<std::int32_t>& iwork = run_->controls.iwork;
    iwork[iwork_positions_.niteri - 1] = niter;
    iwork[iwork_positions_.nfevi - 1] = nfev;
    iwork[iwork_positions_.njevi - 1] = njev;
    iwork[iwork_positions_.iranki - 1] = irank;
    iwork[iwork_positions_.nppi - 1] = npp;
    fetch_fit_results(*run_);
  }

  void set_mode(model::MeasurementMode mode) {
    run_->mode = mode;
    run_->parameters.set_mode_names(mode);
  }

  // Two curves after a fit: curve 1 without weak acid, curve 2 with one
  // protonation step; omitted data at the end of curve 1, a datum skipped at
  // the start of curve 2 and one omitted inside it; the data of curve 1 came
  // in another order than their volumes.
  void set_up_two_curve_task() {
    RunContext& r = *run_;
    r.data.s_e = 0.1;
    r.data.s_v_abs = 0.001;
    r.data.s_v_rel = 0.0001;
    r.data.terminator_value = -10.0;
    set_parameter(1, 13.78, 0);
    set_parameter(2, 400.5, 1);
    set_parameter(3, 59.16, 0);
    set_parameter(4, 350.0, 1);
    set_parameter(5, 1.0, 0);
    set_parameter(6, -200.0, 0);
    set_parameter(7, 1.0, 0);
    set_parameter(18, 0.1, 0);
    set_parameter(19, 0.002, 0);
    set_parameter(20, 9.57, 0);
    set_parameter(21, 15.6, 0);
    r.model.n_acid = 1;
    set_parameter(22, 4.56, 0);
    for (int k = 23; k <= 30; ++k) set_parameter(k, r.parameters.value(k - 1) - 10.0, 0);
    r.model.nh = {0.0, 1.0};
    set_parameter(31, 25.0, 0);
    set_parameter(32, 0.01, 1);
    set_parameter(33, 0.0, 0);
    set_parameter(34, 0.0, 0);
    set_parameter(35, 20.0, 0);
    set_parameter(36, 0.005, 0);
    set_parameter(37, 0.01, 0);
    set_parameter(38, 1.5, 0);
    store_data({
        {1, 0.0, 282.1, 100.0, 1e6, '1', 2, -2.0, 0.001, 0.05},
        {1, 1.0, 276.35, 100.0, 1e6, '1', 1, -2.05, -0.002, -0.1},
        {1, 2.0, 262.5, 100.0, 1e6, '1', 4, -2.3, 0.0015, 0.08},
        {1, 3.0, -150.0, 1e-4, 1.0, '0', 3, -10.5, 0.01, 2.0},
        {2, 0.5, 250.25, 1e-18, 1e-14, '0', 5, -4.2, 0.02, 1.0},
        {2, 1.5, 230.0, 100.0, 1e6, '1', 6, -4.44, 0.0005, -0.04},
        {2, 2.5, 210.0, 5e-4, 5.0, '0', 7, -4.7, -0.003, 0.3},
        {2, 3.5, 180.0, 100.0, 1e6, '1', 8, -4.96, 0.0025, 0.06},
    });
    set_fit_of(2, 0.05, 400.0);
    set_fit_of(4, 12.5, 300.0);
    set_fit_of(32, 2.0e-5, 0.0101);
    set_counts(12, 40, 13, 0, 3);
  }

  static std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string text_of(const textio::TextField& name) const {
    return read_text(fs::path(name.trimmed_string()));
  }
  std::vector<std::string> lines_of(const textio::TextField& name) const {
    return lines_of_text(text_of(name));
  }
  // The message lines written so far; closes the stream.
  std::vector<std::string> messages() {
    messages_->close();
    return lines_of_text(read_text(messages_path_));
  }

 private:
  fs::path dir_;
  fs::path messages_path_;
  std::unique_ptr<textio::MessageStream> messages_;
  TaskFiles files_;
  WindowGeometry geometry_;
  std::unique_ptr<RunContext> run_;
  odrpack::WorkPositions work_positions_{};
  odrpack::IworkPositions iwork_positions_{};
};

}  // namespace quorim::run::result_files_test
