/*
 * Implements the window phases of an interactive run over the kit's dialogs and screen. Each phase
 * method names its run in run_in_phase_ through a Phase guard for its own length, then shows the
 * parameter dialog, opens the fitting window, or plots the results into the shared PlotSession and
 * hands that session and the KitPlotScreen to command_loop. KitPlotScreen passes screen calls on
 * to the kit's ScreenPlot.
 */
#include "run/window/interactive_windows.h"

#include "run/run_context.h"
#include "run/window/command_loop.h"
#include "run/window/parameter_dialog.h"
#include "run/window/plot_pass.h"

namespace quorim::run {

void KitPlotScreen::close_window() {
  // A run mode such as "-x" has no fitting window to close before its plot.
  if (!dialogs_.dialog_open()) return;
  dialogs_.close_dialog_as_ok();
  dialogs_.wgfin();
}

void KitPlotScreen::open_plot_window(kit::Plot& /*plot*/, const PlotWindowGeometry& window,
                                     std::string_view title) {
  dialogs_.set_dialog_position(window.x, window.y);
  dialogs_.set_dialog_size(window.width, window.height);
  dialogs_.set_dialog_title(title);
  // The outer form of the plot window; the draw widget below it sits at (1,1) and is 11 units
  // narrower and 36 lower, the same margins that page_for_format subtracts when it sizes a page to
  // the widget.
  const int main = dialogs_.wgini("FORM");
  dialogs_.set_dialog_position(1, 1);
  dialogs_.set_dialog_size(window.width - 11, window.height - 36);
  const int draw = dialogs_.wgdraw(main);
  // The screen takes the draw widget before the window shows, so that no key,
  // click or close request made at once is lost.
  screen_.setxid(draw, "WIDGET");
  dialogs_.reawgt();
}

std::int32_t KitPlotScreen::csrpos(std::int32_t& x, std::int32_t& y) {
  std::int32_t key = 0;
  // The kit returns the key or click code through its third argument; this wrapper returns that
  // code and passes the position back through x and y.
  screen_.csrpos(x, y, key);
  return key;
}

// screen_plot_ is built from session_->plot, so session_ must be declared before it, as it is in
// the header.
InteractiveWindows::InteractiveWindows(kit::Dialogs& dialogs)
    : dialogs_(dialogs),
      session_(std::make_unique<PlotSession>()),
      screen_plot_(session_->plot, dialogs),
      screen_(dialogs, screen_plot_) {}

void InteractiveWindows::hide_dialog_menus() {
  dialogs_.swgpop("NOOK");
  dialogs_.swgpop("NOQUIT");
  dialogs_.swgpop("NOHELP");
}

void InteractiveWindows::show_parameter_dialog(RunContext& run) {
  // While this guard lives, run_in_window_phase() returns this run; the destructor sets it back to
  // null on every exit, exceptions included.
  const Phase phase(run_in_phase_, run);
  ParameterDialog(dialogs_, run).show();
}

void InteractiveWindows::show_fitting_window(RunContext& run) {
  const Phase phase(run_in_phase_, run);
  const PlotWindowGeometry& window = run.settings.plot_window;
  dialogs_.set_dialog_position(window.x, window.y);
  dialogs_.set_dialog_size(window.width, window.height);
  dialogs_.set_dialog_title("Quorim is fitting ...");
  dialogs_.wgini("FORM");
  dialogs_.reawgt();
}

void InteractiveWindows::plot_and_command_loop(RunContext& run) {
  const Phase phase(run_in_phase_, run);
  plot_results(run, *session_, &screen_);
  command_loop(run, *session_, screen_);
}

}  // namespace quorim::run
