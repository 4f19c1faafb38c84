// libFuzzer target: both readers of "quorim.cfg" (the run's lines and the
// start-up lines) on arbitrary bytes.  Besides the sanitizers it checks what
// a read promises: a failure names a line the reader reads, leaves the
// defaults, and every colour is an index as written (no range test: the kit
// warns of a number it has no colour for) or an explicit colour of
// components in 0-255.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "run/run_settings.h"
#include "startup/startup_settings.h"
#include "tests/fuzz/require.h"

namespace {

using quorim::run::RunSettings;

using quorim::fuzz::require;

// Both kinds are non-negative: a negative index never survives a read.
bool is_colour(std::int32_t colour) { return colour >= 0; }

void check_run_settings(const std::string& text) {
  std::istringstream input(text);
  RunSettings settings;
  const int wrong_line = quorim::run::read_run_settings(input, settings);
  if (wrong_line != 0) {
    require(wrong_line >= 1 && wrong_line <= 40 && wrong_line != 37,
            "the wrong line is one the run reads");
    require(settings.curve_colour == RunSettings{}.curve_colour &&
                settings.raster_width == RunSettings{}.raster_width,
            "a failure leaves the defaults");
    return;
  }
  require(settings.background_colour >= -1, "background colour (or -1, no fill)");
  require(is_colour(settings.foreground_colour), "foreground colour");
  for (const std::int32_t colour :
       {settings.axis_colour, settings.highlight_colour, settings.quit_colour,
        settings.working_colour, settings.format_button_colour}) {
    require(is_colour(colour), "colour entry");
  }
  for (const std::int32_t colour : settings.curve_colour)
    require(is_colour(colour), "curve colour");
}

void check_startup_settings(const std::string& text) {
  std::istringstream input(text);
  quorim::startup::StartupSettings settings;
  const int wrong_line = quorim::startup::read_startup_settings(input, settings);
  require(wrong_line == 0 || wrong_line == 36 || wrong_line == 37 || wrong_line == 39,
          "the wrong line is one start-up reads");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  check_run_settings(text);
  check_startup_settings(text);
  return 0;
}
