// The windows of an interactive run: the parameter dialog, the fitting
// window, and the plot window with its command loop.  The calibration run
// calls them through this interface; a program without windows passes none.
#pragma once

namespace quorim::run {

struct RunContext;

// The message line of a run whose run mode needs windows that cannot be shown.
inline constexpr const char* kNoWindowsMessage =
    "Windows cannot be shown: run with the run mode \"-\" (batch mode).";

// The message line of a run whose display went away while a window was shown.
inline constexpr const char* kDisplayLostMessage = "The connection to the display was lost.";

class WindowPhases {
 public:
  virtual ~WindowPhases() = default;
  // The dialogs that follow show neither OK, Quit nor Help in their menus.
  virtual void hide_dialog_menus() = 0;
  // Shows the parameter dialog; OK returns, Quit ends the process.
  virtual void show_parameter_dialog(RunContext& run) = 0;
  // Puts up the empty window that stands while the fit runs.
  virtual void show_fitting_window(RunContext& run) = 0;
  // Draws the plot window and serves its command loop until a plot file has
  // been drawn or the user chose save&Quit.
  virtual void plot_and_command_loop(RunContext& run) = 0;
};

}  // namespace quorim::run
