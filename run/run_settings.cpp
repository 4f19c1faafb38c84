#include "run/run_settings.h"

#include <fstream>
#include <optional>

#include "run/task_files.h"
#include "textio/free_form_reader.h"
#include "textio/input_file.h"

namespace quorim::run {

namespace {

using textio::FreeFormReader;
using textio::ReadStatus;

// The kit's explicit colour of three components; none when one of them lies
// outside 0-255, which makes the line that asks for it faulty.
std::optional<std::int32_t> explicit_colour(std::int32_t red, std::int32_t green,
                                            std::int32_t blue) {
  for (const std::int32_t component : {red, green, blue}) {
    if (component < 0 || component > 255) return std::nullopt;
  }
  return rgb_colour(red, green, blue);
}

// Reads the settings records in order; `count` names the record being read,
// so that a failure can report it.
class SettingsParser {
 public:
  SettingsParser(FreeFormReader& reader, RunSettings& settings)
      : reader_(reader), settings_(settings) {}

  bool parse() {
    if (!line_one()) return false;
    if (!truth_value(settings_.transparent)) return false;
    if (!colour_entry(settings_.axis_colour)) return false;
    for (auto& colour : settings_.curve_colour) {
      if (!colour_entry(colour)) return false;
    }
    for (std::int32_t* value :
         {&settings_.fitted_symbol, &settings_.omitted_symbol, &settings_.main_symbol_size,
          &settings_.value_residual_symbol_size, &settings_.volume_residual_symbol_size,
          &settings_.main_label_height, &settings_.residual_label_height, &settings_.legend_height,
          &settings_.initial_curve_thickness, &settings_.fitted_curve_thickness,
          &settings_.residual_curve_thickness, &settings_.major_tick_length,
          &settings_.minor_tick_length}) {
      if (!record({value})) return false;
    }
    for (std::int32_t* colour : {&settings_.highlight_colour, &settings_.quit_colour,
                                 &settings_.working_colour, &settings_.format_button_colour}) {
      if (!colour_entry(*colour)) return false;
    }
    for (ResidualRange* range :
         {&settings_.value_residual_range, &settings_.volume_residual_range}) {
      if (!record({&range->enabled, &range->first, &range->second})) return false;
    }
    if (!truth_value(settings_.write_regression_report)) return false;
    if (!truth_value(settings_.result_box)) return false;
    if (!truth_value(settings_.repeat_run)) return false;
    // Lines 36 and 37 belong to start-up: passed over in one step named 36.
    ++count_;
    if (reader_.skip_line() != ReadStatus::ok || reader_.skip_line() != ReadStatus::ok) {
      return false;
    }
    ++count_;  // 37 is not a record of its own here
    auto& window = settings_.plot_window;
    if (!record({&window.x, &window.y, &window.width, &window.height})) return false;
    ++count_;
    if (reader_.skip_line() != ReadStatus::ok) return false;  // line 39
    // Line 40 may be missing, or end early.
    ++count_;
    return reader_.read({&settings_.raster_width, &settings_.raster_height}) !=
           ReadStatus::bad_value;
  }

  int count() const { return count_; }

 private:
  bool record(std::initializer_list<textio::ReadItem> items) {
    ++count_;
    return reader_.read(items) == ReadStatus::ok;
  }

  bool truth_value(bool& value) { return record({&value}); }

  // Line 1: reversed screen, background index, then six components.
  bool line_one() {
    std::int32_t background = -1;
    std::int32_t a = -1, b = -1, c = -1, d = -1, e = -1, f = -1;
    if (!record({&settings_.reverse_screen, &background, &a, &b, &c, &d, &e, &f})) return false;
    red_ = a;
    green_ = b;
    blue_ = c;
    if (background >= 0) {
      settings_.background_colour = background;
      if (a >= 0) settings_.foreground_colour = a;
    } else if (a >= 0) {
      const std::optional<std::int32_t> background_rgb = explicit_colour(a, b, c);
      if (!background_rgb) return false;
      settings_.background_colour = *background_rgb;
      // A foreground given by fewer than its three components is not set.
      settings_.foreground_colour = -1;
      if (d >= 0 && e >= 0 && f >= 0) {
        const std::optional<std::int32_t> foreground_rgb = explicit_colour(d, e, f);
        if (!foreground_rgb) return false;
        settings_.foreground_colour = *foreground_rgb;
      }
    }
    if (settings_.foreground_colour < 0) settings_.foreground_colour = 15;
    return true;
  }

  // Index, red, green, blue; components left out keep those of the previous
  // colour line; a negative index means the explicit colour of the
  // components, which must then lie in 0-255.
  bool colour_entry(std::int32_t& colour) {
    std::int32_t index = colour;
    if (!record({&index, &red_, &green_, &blue_})) return false;
    if (index >= 0) {
      colour = index;
      return true;
    }
    const std::optional<std::int32_t> rgb = explicit_colour(red_, green_, blue_);
    if (!rgb) return false;
    colour = *rgb;
    return true;
  }

  FreeFormReader& reader_;
  RunSettings& settings_;
  int count_ = 0;
  std::int32_t red_ = -1;
  std::int32_t green_ = -1;
  std::int32_t blue_ = -1;
};

}  // namespace

int read_run_settings(std::istream& input, RunSettings& settings) {
  settings = RunSettings{};
  FreeFormReader reader(input);
  SettingsParser parser(reader, settings);
  if (parser.parse()) return 0;
  settings = RunSettings{};
  return parser.count();
}

bool load_run_settings(RunSettings& settings, textio::MessageStream& messages, const char* path) {
  settings = RunSettings{};
  std::ifstream file;
  if (!textio::open_input_file(file, path)) return true;
  const int wrong_line = read_run_settings(file, settings);
  if (wrong_line == 0) return true;
  messages.write(
      {"There is a wrong value in line", std::int64_t{wrong_line}, " of \"quorim.cfg\" file!"});
  return false;
}

void check_plot_geometry(PlotWindowGeometry& plot_window, const WindowGeometry& geometry) {
  const std::int32_t sw = geometry.screen_width;
  const std::int32_t sh = geometry.screen_height;
  if (plot_window.x < 0 || plot_window.width <= 0 || plot_window.width > sw) {
    plot_window.x = sw / 20;
    plot_window.width = sw - sw / 10;
  }
  if (plot_window.y < 0 || plot_window.height <= 0 || plot_window.height > sh) {
    plot_window.y = sh / 20;
    plot_window.height = sh - sh / 10;
  }
}

}  // namespace quorim::run
