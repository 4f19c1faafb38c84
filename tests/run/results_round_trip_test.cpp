// The modified input of a run, read back as a task input, gives the same
// task: its values (to the six digits written), flags, data, weights and
// sample readings.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "run/calibration_run.h"
#include "run/task_input.h"
#include "tests/run/result_files_fixture.h"
#include "textio/free_form_reader.h"

namespace quorim::run::result_files_test {
namespace {

// Two curves in mV mode, one with acetic acid; the data of curve 1 are not in
// volume order, one is omitted; sample readings follow.
const char* const kMvTask =
    "0.15 /\n"
    "0.002 0.0005 /\n"
    "13.78 1 /\n401.3 1 /\n59.16 0 /\n0 0 /\n0 0 /\n0.1 0 /\n0.002 1 /\n9.57 0 /\n15.6 0 /\n"
    "1 /\n4.56 1 /\n"
    "0 /\n25.0 0 /\n0.01 1 /\n0 0 /\n0 0 /\n"
    "0.0 282.1 1 /\n1.0 276.3 /\n0.5 279.05 1 /\n2.0 262.5 1e-6 /\n1.5 271.25 /\n"
    "-1.0 /\n"
    "1 /\n20.0 0 /\n0.005 0 /\n0.01 0 /\n1.5 1 /\n"
    "0.0 250.0 /\n1.0 240.0 /\n2.0 230.0 /\n"
    "-1000.0 /\n"
    "0.0 200.0 /\n1.0 150.0 /\n";

// One curve of pH readings without sample readings.
const char* const kPhTask =
    "0.005 /\n"
    "0.001 0.001 /\n"
    "13.78 1 /\n0.05 1 /\n-1.0 0 /\n0 0 /\n0 0 /\n0.1 0 /\n0 0 /\n9.57 0 /\n15.6 0 /\n"
    "0 /\n"
    "0 /\n25.0 0 /\n0.01 1 /\n0 0 /\n0 0 /\n"
    "0.0 2.01 /\n2.0 2.12 /\n1.0 2.06 /\n3.0 2.3 /\n4.0 11.2 /\n";

class RoundTripTest : public ResultFilesTest {
 protected:
  // Reads a task input from a text into a run.
  static bool read(RunContext& run, std::istream& input) {
    run.task_reader = std::make_unique<textio::FreeFormReader>(input);
    return read_task_input(run) && detect_measurement_mode(run);
  }
};

void expect_close(double read_back, double written, const std::string& what) {
  EXPECT_NEAR(read_back, written, 5e-6 * std::fabs(written) + 1e-300) << what;
}

TEST_F(RoundTripTest, ModifiedInputReadsBackAsTheSameTask) {
  struct Case {
    const char* task;
    model::MeasurementMode mode;
    std::vector<std::pair<double, double>> readings;
  };
  const Case cases[] = {
      {kMvTask, model::MeasurementMode::mv, {{0.0, 200.0}, {1.0, 150.0}}},
      {kPhTask, model::MeasurementMode::ph, {}},
  };
  for (const Case& c : cases) {
    std::istringstream task(c.task);
    const std::unique_ptr<RunContext> written_run = new_run();
    RunContext& a = *written_run;
    ASSERT_TRUE(read(a, task));
    ASSERT_EQ(a.mode, c.mode);
    // Estimates of the fit in place of the starting values.
    a.parameters.value(1) = 13.7654321987;
    a.parameters.value(2) *= 1.000123456;
    a.parameters.value(32) = 0.0100987654;
    // The user skipped the first datum of curve 1.
    a.data.datum_flag[0] = '0';
    a.data.we[0] *= 1e-20;
    a.data.wd[0] *= 1e-20;

    ASSERT_TRUE(ph_values_step(a));

    std::ifstream written(files().modified_input_name.trimmed_string(), std::ios::binary);
    const std::unique_ptr<RunContext> b = new_run();
    ASSERT_TRUE(read(*b, written));

    EXPECT_EQ(b->mode, a.mode);
    expect_close(b->data.s_e, a.data.s_e, "s_e");
    expect_close(b->data.s_v_abs, a.data.s_v_abs, "s_v_abs");
    expect_close(b->data.s_v_rel, a.data.s_v_rel, "s_v_rel");
    for (int k = 1; k <= model::kParameterCount; ++k) {
      expect_close(b->parameters.value(k), a.parameters.value(k), "slot " + std::to_string(k));
      EXPECT_EQ(b->parameters.flag(k), a.parameters.flag(k)) << "slot " << k;
      EXPECT_EQ(b->parameters.name(k), a.parameters.name(k));
    }
    EXPECT_EQ(b->model.n_acid, a.model.n_acid);
    EXPECT_EQ(b->model.nh, a.model.nh);
    EXPECT_EQ(b->curves.n_curves, a.curves.n_curves);
    EXPECT_EQ(b->curves.curve_last, a.curves.curve_last);
    EXPECT_EQ(b->curves.blank_first, a.curves.blank_first);
    ASSERT_EQ(b->data.n_data, a.data.n_data);
    for (int i = 0; i < a.data.n_data; ++i) {
      const std::string what = "datum " + std::to_string(i + 1);
      expect_close(b->data.vm[i], a.data.vm[i], what);
      expect_close(b->data.em[i], a.data.em[i], what);
      EXPECT_EQ(b->data.datum_flag[i], a.data.datum_flag[i]) << what;
      EXPECT_EQ(b->data.input_position[i], a.data.input_position[i]) << what;
      EXPECT_EQ(b->curve_of[i], a.curve_of[i]) << what;
      // The weights come back to the two digits written.
      EXPECT_NEAR(b->data.we[i], a.data.we[i], 0.05 * a.data.we[i]) << what;
      EXPECT_NEAR(b->data.wd[i], a.data.wd[i], 0.05 * a.data.wd[i]) << what;
    }
    // The skipped datum reads back with its input weight times 1e-20.
    EXPECT_NEAR(b->data.we[0] * b->data.s_e * b->data.s_e, 1e-20, 1e-22);

    if (c.readings.empty()) {
      EXPECT_EQ(b->data.terminator_value, -10.0);
    } else {
      EXPECT_LT(b->data.terminator_value, -999.0);
      for (const auto& [volume, value] : c.readings) {
        double v = -1.0;
        double e = -1.0;
        ASSERT_EQ(b->task_reader->read({&v, &e}), textio::ReadStatus::ok);
        EXPECT_EQ(v, volume);
        EXPECT_EQ(e, value);
      }
      double v = 0.0;
      EXPECT_EQ(b->task_reader->read({&v}), textio::ReadStatus::end_of_input);
    }
  }
  EXPECT_TRUE(messages().empty());
}

}  // namespace
}  // namespace quorim::run::result_files_test
