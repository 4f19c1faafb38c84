#include "run/calibration_run.h"

#include <fstream>
#include <memory>
#include <new>
#include <string>

#include "odrpack/odrpack.h"
#include "run/fit_driver.h"
#include "run/result_files.h"
#include "run/run_context.h"
#include "run/task_input.h"
#include "textio/input_file.h"
#include "textio/time_stamp.h"

namespace quorim::run {

namespace {

// The finishing line; run is null when its blocks could not be made.
void finish_run(textio::MessageStream& messages, RunContext* run) {
  write_progress_line(messages, ": Task has been finished.");
  if (run != nullptr) close_regression_report(*run);
  messages.close();
}

bool open_task_input(RunContext& run) {
  const std::string name = run.files.input_name.trimmed_string();
  auto input = std::make_unique<std::ifstream>();
  if (!textio::open_input_file(*input, name)) {
    run.messages.write({"\"", name, "\" file cannot be", " found."});
    run.messages.write({"Type \"quorim.exe -h\" for help!"});
    return false;
  }
  run.task_input = std::move(input);
  run.task_reader = std::make_unique<textio::FreeFormReader>(*run.task_input);
  return true;
}

bool windows_available(RunContext& run, WindowPhases* windows) {
  if (windows != nullptr) return true;
  run.messages.write({kNoWindowsMessage});
  return false;
}

bool fit_library_available(RunContext& run) {
  std::string why;
  if (odrpack::library_available(why)) return true;
  run.messages.write({"The fit library cannot be used: ", why});
  return false;
}

// The result phase of a pass; false after a failure whose message is written.
bool write_result_files(RunContext& run) {
  run.results_pending = false;
  if (data_changed_since_last_fit(run)) {
    run.messages.write(
        {"Warning: data skipped or taken back after the last calculation are not refitted."});
  }
  if (!ph_values_step(run)) return false;
  write_progress_line(run.messages, ": Writing the results ...");
  return write_results(run) && write_curves(run);
}

RunOutcome run_task(RunContext& run, WindowPhases* windows) {
  const TaskFiles& files = run.files;
  if (files.has_equal_names()) {
    run.messages.write(
        {"The name of the original and modified input", " files cannot be the same!"});
    return RunOutcome::failed;
  }
  if (!load_run_settings(run.settings, run.messages)) return RunOutcome::failed;
  open_regression_report(run);
  if (!open_task_input(run)) return RunOutcome::failed;
  write_progress_line(run.messages, ": Reading data ...");
  if (!read_task_input(run) || !detect_measurement_mode(run)) return RunOutcome::failed;
  if (!fit_library_available(run)) return RunOutcome::failed;

  const textio::TextField& mode = files.run_mode;
  for (;;) {
    if (!skips_dialogs(mode)) {
      if (!windows_available(run, windows)) return RunOutcome::failed;
      windows->hide_dialog_menus();
      if (!skips_parameter_dialog(mode)) windows->show_parameter_dialog(run);
      check_plot_geometry(run.settings.plot_window, run.geometry);
      windows->show_fitting_window(run);
    }
    write_progress_line(run.messages, ": Starting the computation ...");
    run_fit(run);
    run.results_pending = true;
    if (!is_batch_mode(mode)) {
      if (!windows_available(run, windows)) return RunOutcome::failed;
      // Without the fitting window ("-x") nothing has checked the plot
      // window's geometry yet.
      if (skips_dialogs(mode)) check_plot_geometry(run.settings.plot_window, run.geometry);
      write_progress_line(run.messages, ": Creating plot ...");
      windows->plot_and_command_loop(run);
    }
    if (!write_result_files(run) || run.kit_file_not_written) return RunOutcome::failed;
    run.first_pass = false;
    if (skips_parameter_dialog(mode) || !run.settings.repeat_run) return RunOutcome::finished;
    write_progress_line(run.messages, ": Task has been finished.");
  }
}

}  // namespace

bool ph_values_step(RunContext& run) {
  if (!converts_sample_readings(run)) {
    close_task_input(run);
    return write_modified_input(run, nullptr);
  }
  // Each reading goes into both files as it is read, into the one alone when
  // the other cannot be made; both take their names only once complete.
  bool readings_read = false;
  bool readings_complete = true;
  const auto read_into = [&](SampleReadingCopies* copies, PhValueRecords* ph_values) {
    readings_read = true;
    readings_complete = read_sample_readings(run, [&](const SampleReading& reading) {
      if (copies != nullptr) copies->write(reading);
      if (ph_values != nullptr) ph_values->write(reading);
    });
  };
  bool ph_values_written = false;
  const bool modified_input_written = write_modified_input(run, [&](SampleReadingCopies& copies) {
    ph_values_written =
        write_ph_values(run, [&](PhValueRecords& ph_values) { read_into(&copies, &ph_values); });
    if (!readings_read) read_into(&copies, nullptr);
  });
  if (!readings_read) {
    ph_values_written =
        write_ph_values(run, [&](PhValueRecords& ph_values) { read_into(nullptr, &ph_values); });
  }
  close_task_input(run);
  return ph_values_written && modified_input_written && readings_complete;
}

void write_progress_line(textio::MessageStream& messages, const char* text) {
  const std::string stamp = textio::time_stamp_now();
  messages.write({"at ", stamp, text});
}

void end_run_without_display(RunContext& run) {
  run.messages.write({kDisplayLostMessage});
  if (run.results_pending) write_result_files(run);
  finish_run(run.messages, &run);
}

RunOutcome calibration_run(const TaskFiles& files, const WindowGeometry& geometry,
                           textio::MessageStream& messages, WindowPhases* windows) {
  std::unique_ptr<RunContext> run;
  RunOutcome outcome = RunOutcome::failed;
  try {
    run = std::make_unique<RunContext>(files, geometry, messages);
    outcome = run_task(*run, windows);
  } catch (const odrpack::FitNotCarriedOut& failure) {
    // No result file of this pass is written; those of earlier runs stay.
    messages.write({"The fit could not be carried out:", " " + std::string(failure.what()) + "."});
  } catch (const std::bad_alloc&) {
    // The task's blocks, the fit's work arrays or the text of a result file:
    // the same, no further result file; the one whose text was being made
    // keeps its earlier content.
    messages.write({kNoMemoryMessage});
  }
  finish_run(messages, run.get());
  return outcome;
}

}  // namespace quorim::run
