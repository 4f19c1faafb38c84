// Writing and naming the result files of a pass.
#pragma once

#include <limits>
#include <string>
#include <string_view>

#include "files/whole_file.h"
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
inline void report_unwritable(RunContext& run, std::string_view name) {
  const std::string quoted = std::string("\"").append(name).append("\".");
  run.messages.write({"Cannot write the file ", std::string_view(quoted)});
}

// The text as the whole file under its trimmed name, line ends LF.  It goes
// to a temporary file beside it first, which takes the name when complete,
// so a failed write leaves the earlier file as it was.  False, with the
// message line, when it cannot be written.
inline bool write_result_file(RunContext& run, const textio::TextField& name,
                              std::string_view text) {
  if (files::write_whole_text_file(name.trimmed_string(), text)) return true;
  report_unwritable(run, name.trimmed_string());
  return false;
}

}  // namespace quorim::run
