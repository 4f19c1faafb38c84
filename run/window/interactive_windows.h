// The windows of an interactive run on the kit's dialogs and screen: the
// parameter dialog, the fitting window, and the plot window with its command
// loop.
#pragma once

#include <memory>

#include "kit/screen/dialogs.h"
#include "kit/screen/screen_plot.h"
#include "run/window/plot_screen.h"
#include "run/window/plot_session.h"
#include "run/window_phases.h"

namespace quorim::run {

// The plot window's screen calls over the kit.
class KitPlotScreen : public PlotScreen {
 public:
  KitPlotScreen(kit::Dialogs& dialogs, kit::ScreenPlot& screen)
      : dialogs_(dialogs), screen_(screen) {}

  void close_window() override;
  void open_plot_window(kit::Plot& plot, const PlotWindowGeometry& window,
                        std::string_view title) override;
  void winkey(std::string_view key) override { screen_.winkey(key); }
  void wintit(std::string_view title) override { screen_.wintit(title); }
  void csrmod(std::string_view mode, std::string_view key) override { screen_.csrmod(mode, key); }
  std::int32_t csrpos(std::int32_t& x, std::int32_t& y) override;
  void sendbf() override { screen_.sendbf(); }
  void winmod(std::string_view mode) override { screen_.winmod(mode); }

 private:
  kit::Dialogs& dialogs_;
  kit::ScreenPlot& screen_;
};

class InteractiveWindows : public WindowPhases {
 public:
  explicit InteractiveWindows(kit::Dialogs& dialogs);

  void hide_dialog_menus() override;
  void show_parameter_dialog(RunContext& run) override;
  void show_fitting_window(RunContext& run) override;
  void plot_and_command_loop(RunContext& run) override;

  // The run whose window phase is under way; null between the phases.
  RunContext* run_in_window_phase() const { return run_in_phase_; }

 private:
  // Names the run for the length of one window phase.
  class Phase {
   public:
    Phase(RunContext*& slot, RunContext& run) : slot_(slot) { slot_ = &run; }
    ~Phase() { slot_ = nullptr; }
    Phase(const Phase&) = delete;
    Phase& operator=(const Phase&) = delete;

   private:
    RunContext*& slot_;
  };

  RunContext* run_in_phase_ = nullptr;
  kit::Dialogs& dialogs_;
  std::unique_ptr<PlotSession> session_;
  kit::ScreenPlot screen_plot_;
  KitPlotScreen screen_;
};

}  // namespace quorim::run
