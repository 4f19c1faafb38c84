// Reading and validating the task input "TASKNAME.tid".
#pragma once

#include <functional>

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

// One sample solution measured after the curves: the added volume and the
// measured value (mV, or pH units in pH mode); a value that a "/" leaves
// out is 0.
struct SampleReading {
  double volume = 0.0;
  double value = 0.0;
};

// Whether the p[H] step of this pass converts sample readings: in the first
// pass, when the curves ended with a terminator below -999 and the task has
// a blank curve to calibrate them on.
bool converts_sample_readings(const RunContext& run);

// Reads the sample readings from the line after the terminator up to the
// end of the task input, one at a time: each is handed to `take` before the
// next is read, and none is kept.  A line that is not numbers has its
// message line written and ends the readings: false then.
bool read_sample_readings(RunContext& run, const std::function<void(const SampleReading&)>& take);

// Closes the task input for the rest of the run.
void close_task_input(RunContext& run);

}  // namespace quorim::run
