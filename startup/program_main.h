// Where both programs begin and end: the message stream, the version line,
// the command line, the start-up settings and the window geometry, then the
// calibration run.
#pragma once

namespace quorim::startup {

enum class ProgramKind {
  console,   // quorimc: messages on standard output, stop line on standard error
  windowed,  // quorimw: messages in "quorim.msg"
};

// Returns the process exit status.  The windows of an interactive run are
// made only when its run mode asks for them and a display can be opened.
int program_main(ProgramKind kind, int argc, const char* const* argv);

}  // namespace quorim::startup
