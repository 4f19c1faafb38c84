// The result files of a pass, in the order the run writes them.
#pragma once

#include <sstream>

#include "run/run_context.h"

namespace quorim::run {

// "TASKNAME.cin": records of the uncertainties, parameters and curves with
// the current values, flags and weights, data in input order, into
// modified_input; the p[H] step adds the sample readings and writes the file.
void write_modified_input(const RunContext& run, std::ostringstream& modified_input);

// The p[H] step: in the first pass, when the curves ended with a terminator
// below -999 and the task has a blank curve, reads the sample readings,
// copies them into the modified input and writes "TASKNAME.phv".  Then
// writes the modified input and closes the task input.  False after a
// faulty reading (message line written; both files hold what came before
// it) or when a file cannot be written (message line written).
bool write_ph_values(RunContext& run, std::ostringstream& modified_input);

// "TASKNAME.res" and "TASKNAME.crv".  False (with a message line) when the
// file cannot be written.  Each result file is written whole or not at all:
// a file that cannot be written leaves the one of an earlier run as it was.
bool write_results(RunContext& run);
bool write_curves(RunContext& run);

}  // namespace quorim::run
