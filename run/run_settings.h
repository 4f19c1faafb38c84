// The run's settings from "quorim.cfg" (lines 1-35, 38 and 40).
#pragma once

#include <array>
#include <cstdint>
#include <istream>

#include "textio/message_stream.h"

namespace quorim::run {

struct WindowGeometry;

struct ResidualRange {
  bool enabled = false;
  double first = 0.0;
  double second = 0.0;
};

struct PlotWindowGeometry {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct RunSettings {
  bool reverse_screen = true;                                                   // line 1
  std::int32_t background_colour = -1;                                          // line 1
  std::int32_t foreground_colour = 15;                                          // line 1
  bool transparent = false;                                                     // line 2
  std::int32_t axis_colour = 8;                                                 // line 3
  std::array<std::int32_t, 10> curve_colour{4, 1, 5, 2, 3, 12, 9, 13, 10, 11};  // lines 4-13
  std::int32_t fitted_symbol = 21;                                              // line 14
  std::int32_t omitted_symbol = 15;                                             // line 15
  std::int32_t main_symbol_size = 12;                                           // line 16
  std::int32_t value_residual_symbol_size = 20;                                 // line 17
  std::int32_t volume_residual_symbol_size = 16;                                // line 18
  std::int32_t main_label_height = 30;                                          // line 19
  std::int32_t residual_label_height = 25;                                      // line 20
  std::int32_t legend_height = 25;                                              // line 21
  std::int32_t initial_curve_thickness = 1;                                     // line 22
  std::int32_t fitted_curve_thickness = 3;                                      // line 23
  std::int32_t residual_curve_thickness = 1;                                    // line 24
  std::int32_t major_tick_length = 16;                                          // line 25
  std::int32_t minor_tick_length = 8;                                           // line 26
  std::int32_t highlight_colour = 14;                                           // line 27
  std::int32_t quit_colour = 12;                                                // line 28
  std::int32_t working_colour = 13;                                             // line 29
  std::int32_t format_button_colour = 11;                                       // line 30
  ResidualRange value_residual_range;                                           // line 31
  ResidualRange volume_residual_range;                                          // line 32
  bool write_regression_report = false;                                         // line 33
  bool result_box = true;                                                       // line 34
  bool repeat_run = false;                                                      // line 35
  PlotWindowGeometry plot_window;                                               // line 38
  std::int32_t raster_width = 853;                                              // line 40
  std::int32_t raster_height = 603;                                             // line 40
};

inline constexpr const char* kSettingsFileName = "quorim.cfg";

// The plotting kit's explicit colour value of components in 0-255.
constexpr std::int32_t rgb_colour(std::int32_t red, std::int32_t green, std::int32_t blue) {
  return 16777216 + red + 256 * green + 65536 * blue;
}

// Reads "quorim.cfg" from the working directory into settings (defaults when
// the file is missing or not a regular file).  A line that cannot be read writes its message line
// and returns false; settings then hold the defaults.
bool load_run_settings(RunSettings& settings, textio::MessageStream& messages,
                       const char* path = kSettingsFileName);

// The reading itself, from the start of the settings file's text: 0 on
// success, else the count of the line that cannot be read (settings then
// hold the defaults).
int read_run_settings(std::istream& input, RunSettings& settings);

// Replaces an invalid axis of the plot-window geometry by 5 % offset and
// 90 % size of the screen.
void check_plot_geometry(PlotWindowGeometry& plot_window, const WindowGeometry& geometry);

}  // namespace quorim::run
