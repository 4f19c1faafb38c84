// Writing and naming the result files of a pass.
#pragma once

#include <functional>
#include <limits>
#include <ostream>
#include <string_view>

#include "run/run_context.h"
#include "textio/text_field.h"

namespace quorim::run {

// What the result files write where the model gave no value: NaN, which a
// fixed field shows as such.
inline constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// lg[H+] of datum i (1-based) at the model's latest values, or kNoValue
// when the last fit ended at parameters that the model rejected.
inline double latest_lg_h(const RunContext& run, int i) {
  return run.results.model_gave_values() ? run.model.lgh_point[i - 1] : kNoValue;
}

// " Cannot write the file "task.res"." for any file of the run.
void report_unwritable(RunContext& run, std::string_view name);

// The file under its trimmed name, line ends LF, written whole or not at
// all: `write` makes its text straight into a temporary file beside the
// name, which takes the name only when every byte of the text has reached
// it, so a failed write leaves the earlier file as it was.  False, with the
// message line, when it cannot be written.  A text that cannot be made for
// want of memory throws std::bad_alloc, and nothing of it is left.
bool write_result_file(RunContext& run, const textio::TextField& name,
                       const std::function<void(std::ostream& out)>& write);

}  // namespace quorim::run
