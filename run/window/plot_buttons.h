// The buttons of the plot window, in their order: the file formats, then
// save&Quit, Calculate and "working...".  The key of a button is the capital
// of its label; the command loop acts on a key alone at once.
#pragma once

#include <array>
#include <optional>

#include "kit/devices/plot_formats.h"

namespace quorim::run {

struct PlotButton {
  const char* label;
  char key;                                 // upper case; '\0' for none
  std::optional<kit::OutputFormat> format;  // the file that a format button writes
};

inline constexpr std::array<PlotButton, 15> kPlotButtons{{
    {"pS", 'S', kit::OutputFormat::ps},
    {"Eps", 'E', kit::OutputFormat::eps},
    {"Pdf", 'P', kit::OutputFormat::pdf},
    {"Hpgl", 'H', kit::OutputFormat::hpgl},
    {"sVg", 'V', kit::OutputFormat::svg},
    {"Java", 'J', kit::OutputFormat::java},
    {"Wmf", 'W', kit::OutputFormat::wmf},
    {"Tiff", 'T', kit::OutputFormat::tiff},
    {"pNg", 'N', kit::OutputFormat::png},
    {"ppM", 'M', kit::OutputFormat::ppm},
    {"Bmp", 'B', kit::OutputFormat::bmp},
    {"Gif", 'G', kit::OutputFormat::gif},
    {"save&Quit", 'Q', std::nullopt},
    {"Calculate", 'C', std::nullopt},
    {"working...", '\0', std::nullopt},
}};

// Buttons 1 to kFormatButtonCount are the format buttons; the other three
// follow them.
inline constexpr int kFormatButtonCount = [] {
  int count = 0;
  while (kPlotButtons[count].format) ++count;
  return count;
}();
inline constexpr int kSaveAndQuitButton = kFormatButtonCount + 1;
inline constexpr int kCalculateButton = kFormatButtonCount + 2;
inline constexpr int kWorkingButton = kFormatButtonCount + 3;
static_assert(kWorkingButton == static_cast<int>(kPlotButtons.size()));

// The label of button n, from 1.
inline const char* button_label(int n) { return kPlotButtons[n - 1].label; }

// The button of an upper-case key; none for other keys.
inline std::optional<int> button_of_key(char key) {
  for (int n = 1; n <= static_cast<int>(kPlotButtons.size()); ++n) {
    if (key != '\0' && kPlotButtons[n - 1].key == key) return n;
  }
  return std::nullopt;
}

}  // namespace quorim::run
