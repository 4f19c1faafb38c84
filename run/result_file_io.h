// Opening, closing and naming the result files of a pass.
#pragma once

#include <fstream>
#include <string>

#include "run/run_context.h"
#include "textio/text_field.h"

namespace quorim::run {

// " Cannot write the file "task.res"."
inline void report_unwritable(RunContext& run, const textio::TextField& name) {
  const std::string quoted = "\"" + name.trimmed_string() + "\".";
  run.messages.write({"Cannot write the file ", std::string_view(quoted)});
}

// Creates the file under its trimmed name, or rewrites it from its start;
// line ends are LF.  False, with the message line, when it cannot be opened.
inline bool open_result_file(RunContext& run, std::ofstream& out, const textio::TextField& name) {
  out.open(name.trimmed_string(), std::ios::out | std::ios::trunc | std::ios::binary);
  if (!out.is_open()) {
    report_unwritable(run, name);
    return false;
  }
  return true;
}

// Flushes and closes; false, with the message line, when any write failed.
inline bool close_result_file(RunContext& run, std::ofstream& out, const textio::TextField& name) {
  out.flush();
  const bool written = static_cast<bool>(out);
  out.close();
  if (!written || out.fail()) {
    report_unwritable(run, name);
    return false;
  }
  return true;
}

}  // namespace quorim::run
