// The names of a task's files, the window geometry of the dialogs, and the
// version line; written by start-up, read by the calibration run.
#pragma once

#include <cstdint>

#include "textio/text_field.h"

namespace quorim::run {

// The version line; its text is set in the top-level CMakeLists.txt.
extern const char kVersionLine[];

struct TaskFiles {
  textio::TextField task_name{"quorim"};
  textio::TextField input_name;
  textio::TextField run_mode{"+"};
  textio::TextField curves_name;
  textio::TextField results_name;
  textio::TextField ph_values_name;
  textio::TextField modified_input_name;
  textio::TextField version_line{kVersionLine};

  // Derives the five names from the trimmed task name, in the order
  // ".tid", ".crv", ".res", ".phv", ".cin"; each is cut at 256 characters.
  void derive_names();

  // Whether two of the five names of the task's files are equal (as the cut
  // at 256 characters can make them).
  bool has_equal_names() const;
};

struct WindowGeometry {
  std::int32_t screen_width = 0;
  std::int32_t screen_height = 0;
  std::int32_t dialog_x = 0;
  std::int32_t dialog_y = 0;
  std::int32_t dialog_width = 0;
  std::int32_t dialog_height = 0;
};

// Run-mode tests.  The first character "-" leaves out the parameter dialog,
// the fitting window and the repeat; ":" leaves out the dialog and the
// repeat; the whole field "-" is batch mode (no plot window).
bool skips_dialogs(const textio::TextField& run_mode);           // begins with "-"
bool skips_parameter_dialog(const textio::TextField& run_mode);  // begins with "-" or ":"
bool is_batch_mode(const textio::TextField& run_mode);           // exactly "-"

}  // namespace quorim::run
