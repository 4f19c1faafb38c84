// One calibration run of a task: settings, task input, fit, plot window and
// result files, repeated with the fitted values when the settings ask.
#pragma once

#include "run/task_files.h"
#include "run/window_phases.h"
#include "textio/message_stream.h"

namespace quorim::run {

// The message line of a run that runs out of memory.
inline constexpr const char* kNoMemoryMessage = "Not enough memory for the task.";

enum class RunOutcome {
  finished,  // the run ended normally
  failed,    // the run ended through its error path
};

// windows may be null when the program cannot show windows; a run whose run
// mode needs them then ends through its error path with a message line.
RunOutcome calibration_run(const TaskFiles& files, const WindowGeometry& geometry,
                           textio::MessageStream& messages, WindowPhases* windows);

struct RunContext;

// The p[H] step of a pass, after the fit: writes "TASKNAME.cin" and, when
// there are sample readings to convert (first pass only), "TASKNAME.phv",
// each reading going into both as it is read; then closes the task input.
// False after a faulty reading, whose message line is written and before
// which both files hold the readings, or when a file cannot be written
// (message line written).
bool ph_values_step(RunContext& run);

// The end of a run whose display went away in a window phase: the message
// line, the result files when the pass has fitted (as the plot window's close
// box would have them written), and the finishing line.
void end_run_without_display(RunContext& run);

// Writes " at <time stamp><text>".
void write_progress_line(textio::MessageStream& messages, const char* text);

}  // namespace quorim::run
