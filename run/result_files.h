// The result files of a pass, in the order the run writes them.
#pragma once

#include <optional>

#include "run/run_context.h"
#include "run/task_input.h"

namespace quorim::run {

// "TASKNAME.phv": each sample reading with its p[H] and corrected value.
// False (with a message line) when the file cannot be written.
bool write_ph_values(RunContext& run, const SampleReadings& samples);

// "TASKNAME.cin": records of the uncertainties, parameters and curves with
// the current values, flags and weights, data in input order, then the
// sample readings when the p[H] step read them.  False (with a message
// line) when the file cannot be written.
bool write_modified_input(RunContext& run, const std::optional<SampleReadings>& samples);

// "TASKNAME.res" and "TASKNAME.crv".  False (with a message line) when the
// file cannot be written.  Each result file is written whole or not at all:
// a file that cannot be written leaves the one of an earlier run as it was.
bool write_results(RunContext& run);
bool write_curves(RunContext& run);

}  // namespace quorim::run
