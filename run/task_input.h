// Reading and validating the task input "TASKNAME.tid".
#pragma once

#include "run/run_context.h"

namespace quorim::run {

// Reads the task input from run.task_reader (open, at its start) into the
// parameter table, the model's inputs, curve_of, the data and the curve
// table.  On a failure writes its message line and returns false.  On
// success the reader stands on the line after the terminator line.
bool read_task_input(RunContext& run);

// Decides mV or pH mode from the span of the measured values, renames slots
// 2, 3, 4 and 6, and refuses fitting E0 together with every curve's shift.
bool detect_measurement_mode(RunContext& run);

}  // namespace quorim::run
