// The result files of a pass, in the order the run writes them.  Each is
// written whole or not at all: a file that cannot be written leaves the one
// of an earlier run as it was.
#pragma once

#include <functional>
#include <ostream>

#include "run/run_context.h"
#include "run/task_input.h"

namespace quorim::run {

// The records that the sample readings add to the modified input: the data
// terminator that announces them, then one record per reading.
class SampleReadingCopies {
 public:
  explicit SampleReadingCopies(std::ostream& out);  // writes the terminator
  void write(const SampleReading& reading);

 private:
  std::ostream& out_;
};

// "TASKNAME.cin": records of the uncertainties, parameters and curves with
// the current values, flags and weights, data in input order; then, when
// `copy_readings` is given, the sample readings that it writes.  False (with
// a message line) when the file cannot be written.
bool write_modified_input(RunContext& run,
                          const std::function<void(SampleReadingCopies&)>& copy_readings);

// The records of "TASKNAME.phv" after its header: each sample reading with
// its p[H] and its corrected value, by the method that the fit flags of the
// junction terms choose, with the fitted electrode constants.
class PhValueRecords {
 public:
  PhValueRecords(const RunContext& run, std::ostream& out);  // writes the header
  void write(const SampleReading& reading);

 private:
  const RunContext& run_;
  std::ostream& out_;
  bool junction_method_;
  double kw_, e0_, s_, jh_, joh_;
};

// "TASKNAME.phv": the header, then the records that `convert_readings`
// writes.  False (with a message line) when the file cannot be written.
bool write_ph_values(RunContext& run, const std::function<void(PhValueRecords&)>& convert_readings);

// "TASKNAME.res" and "TASKNAME.crv".  False (with a message line) when the
// file cannot be written.
bool write_results(RunContext& run);
bool write_curves(RunContext& run);

}  // namespace quorim::run
