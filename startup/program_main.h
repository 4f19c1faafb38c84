// Where both programs begin and end: the message stream, the version line,
// the command line, the start-up settings and the window geometry, then the
// calibration run.
#pragma once

#include "run/window_phases.h"

namespace quorim::startup {

enum class ProgramKind {
  console,   // quorimc: messages on standard output, stop line on standard error
  windowed,  // quorimw: messages in "quorim.msg"
};

// The windows a program can show; null members when it shows none.
struct ProgramWindows {
  // Shows the task-selection window; returns when OK was pressed (Quit ends
  // the process).  Null: the program cannot show it.
  run::WindowPhases* run_windows = nullptr;
  bool task_selection_available = false;
};

// Returns the process exit status.
int program_main(ProgramKind kind, int argc, const char* const* argv,
                 const ProgramWindows& windows);

}  // namespace quorim::startup
