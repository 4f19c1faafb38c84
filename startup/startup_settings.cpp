/*
 * Reads the three start-up lines of the settings file and turns the dialog geometry they give into
 * one that fits the screen. The path overload resets the settings, keeps the defaults when the
 * file cannot be opened, and otherwise hands the stream to the reading overload. The program calls
 * settle_dialog_geometry only after the screen size is known.
 */
#include "startup/startup_settings.h"

#include <algorithm>
#include <fstream>

#include "textio/free_form_reader.h"
#include "textio/input_file.h"
#include "textio/text_field.h"

namespace quorim::startup {

using textio::ReadStatus;

int read_startup_settings(StartupSettings& settings, const char* path) {
  settings = StartupSettings{};
  std::ifstream file;
  if (!textio::open_input_file(file, path)) return 0;
  return read_startup_settings(file, settings);
}

int read_startup_settings(std::istream& input, StartupSettings& settings) {
  settings = StartupSettings{};
  textio::FreeFormReader reader(input);
  for (int line = 1; line <= 35; ++line) {
    if (reader.skip_line() != ReadStatus::ok) return 36;
  }
  std::string editor = settings.editor_command;
  if (reader.read({&editor}) != ReadStatus::ok) return 36;
  settings.editor_command = std::string(textio::TextField(editor).trimmed());
  if (reader.read({&settings.dialog_x, &settings.dialog_y, &settings.dialog_width,
                   &settings.dialog_height}) != ReadStatus::ok) {
    return 37;
  }
  // The count moves past 38 before line 38 is passed over.
  if (reader.skip_line() != ReadStatus::ok) return 39;
  if (reader.read({&settings.skip_preselection}) != ReadStatus::ok) return 39;
  return 0;
}

void settle_dialog_geometry(const StartupSettings& settings, run::WindowGeometry& geometry) {
  const std::int32_t sw = geometry.screen_width;
  const std::int32_t sh = geometry.screen_height;
  std::int32_t x = settings.dialog_x;
  std::int32_t y = settings.dialog_y;
  std::int32_t w = settings.dialog_width;
  std::int32_t h = settings.dialog_height;
  // The default sizes of zero always fail this test: on a 1280 x 1024 screen the window becomes
  // 636 x 460 at (322, 282).
  if (x < 0 || y < 0 || w <= 0 || w > sw || h <= 0 || h > sh) {
    w = std::min(sw, 636);
    h = std::min(sh, 460);
    x = (sw - w) / 2;
    y = (sh - h) / 2;
  }
  geometry.dialog_x = x;
  geometry.dialog_y = y;
  geometry.dialog_width = w;
  geometry.dialog_height = h;
}

}  // namespace quorim::startup
