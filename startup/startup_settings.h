// The lines of "quorim.cfg" that start-up reads itself: 36 (editor
// command), 37 (dialog geometry) and 39 (skip the preselection).
#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "run/task_files.h"

namespace quorim::startup {

struct StartupSettings {
  std::string editor_command = "notepad.exe";
  std::int32_t dialog_x = 0;
  std::int32_t dialog_y = 0;
  std::int32_t dialog_width = 0;
  std::int32_t dialog_height = 0;
  bool skip_preselection = false;
};

// Reads the start-up lines.  Returns 0 on success (also when the file is
// missing: defaults), else the number of the line that cannot be read.
int read_startup_settings(StartupSettings& settings, const char* path = "quorim.cfg");
// The reading itself, from the start of the settings file's text.
int read_startup_settings(std::istream& input, StartupSettings& settings);

// Fills the dialog geometry from the settings and the screen size, replacing
// an invalid one by a centred window of at most 636 x 460 pixels.
void settle_dialog_geometry(const StartupSettings& settings, run::WindowGeometry& geometry);

}  // namespace quorim::startup
