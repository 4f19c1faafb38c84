// Everything one calibration run works on, held in one object that each phase
// receives by reference.  It lives for the whole process.
#pragma once

#include <array>
#include <fstream>
#include <memory>
#include <vector>

#include "model/model_state.h"
#include "model/parameter_table.h"
#include "run/fit_records.h"
#include "run/run_settings.h"
#include "run/task_files.h"
#include "run/titration_data.h"
#include "textio/free_form_reader.h"
#include "textio/message_stream.h"

namespace quorim::run {

struct RunContext {
  RunContext(const TaskFiles& task_files, const WindowGeometry& window_geometry,
             textio::MessageStream& message_stream)
      : files(task_files), geometry(window_geometry), messages(message_stream) {}

  const TaskFiles& files;
  const WindowGeometry& geometry;
  textio::MessageStream& messages;

  RunSettings settings;
  model::ParameterTable parameters;
  model::ModelState model;
  model::CurveOf curve_of{};
  TitrationData data;
  CurveTable curves;
  model::MeasurementMode mode = model::MeasurementMode::mv;
  FitControls controls;
  FitResults results;  // of the last fit
  // The datum flags that the last fit or refit saw.
  std::vector<char> flags_of_last_fit;
  // Per slot the value the last fit started from, or where that was not
  // finite the start of the fit before it: what the modified input writes
  // for an estimate that is not finite.
  std::array<double, model::kParameterCount> last_finite_start{};

  // The task input stays open from read_task_input until the first pass's
  // p[H] step, whose read_sample_readings reads on from where it stopped.
  std::unique_ptr<std::ifstream> task_input;
  std::unique_ptr<textio::FreeFormReader> task_reader;
  bool first_pass = true;
  // A plot file or the kit's message file could not be written (no free
  // name, or a failed write): the run writes its result files and ends
  // through its error path.
  bool kit_file_not_written = false;
  // The pass has fitted and not yet begun to write its result files.
  bool results_pending = false;
};

}  // namespace quorim::run
