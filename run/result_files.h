// The result files of a pass, in the order the run writes them.
#pragma once

#include <fstream>

#include "run/run_context.h"

namespace quorim::run {

// "TASKNAME.cin": records of the uncertainties, parameters and curves with
// the current values, flags and weights, data in input order.  The file is
// left open in modified_input for the sample readings.  False (with a message
// line) when it cannot be created.
bool write_modified_input(RunContext& run, std::ofstream& modified_input);

// The p[H] step: in the first pass, when the curves ended with a terminator
// below -999 and the task has a blank curve, reads the sample readings,
// copies them into the modified input and writes "TASKNAME.phv".  Closes the
// modified input and the task input.  False after a faulty reading (message
// line written; both files keep what was written before it).
bool write_ph_values(RunContext& run, std::ofstream& modified_input);

// "TASKNAME.res" and "TASKNAME.crv".  False (with a message line) when the
// file cannot be written.
bool write_results(RunContext& run);
bool write_curves(RunContext& run);

}  // namespace quorim::run
