// The command loop of the plot window: single keys and clicks of mouse
// button 1 select a curve, skip data at either end of it or take them back,
// refit, and end with a plot file or save&Quit.
//
// Every keyboard command becomes the centre of the panel rectangle that
// stands for it, and one resolver acts on points, so typing a command and
// clicking its rectangle do the same.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "run/fit_driver.h"
#include "run/run_context.h"
#include "run/window/plot_screen.h"
#include "run/window/plot_session.h"

namespace quorim::run {

struct PlotPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;  // plot units from the bottom of the page
  bool operator==(const PlotPoint&) const = default;
};

enum class LoopEnd { plot_file, save_and_quit };

struct LoopOutcome {
  LoopEnd end = LoopEnd::save_and_quit;
  std::string plot_file;  // the file written; empty after save&Quit
};

using RefitFunction = std::function<void(RunContext&)>;

// Serves the plot window until a plot file has been drawn or save&Quit.
LoopOutcome command_loop(RunContext& run, PlotSession& session, PlotScreen& screen,
                         const RefitFunction& refit_fit = refit);

// Whether a buffer of used characters, whose last character has just been
// typed with `code`, is decoded without waiting for RETURN.
bool decodes_at_once(std::string_view buffer, std::int32_t code);

// Decodes session.command_buffer to the centre of its rectangle and sets the
// repeat counter; none when the buffer matches no command.
std::optional<PlotPoint> decode_command(const RunContext& run, PlotSession& session);

// Reads keys and clicks until a command is decoded or a click is to be
// resolved; returns the action position.
PlotPoint read_command(const RunContext& run, PlotSession& session, PlotScreen& screen);

enum class Action { none, curve_selected, skip_done, plot_file, save_and_quit, calculate };

struct Resolution {
  Action action = Action::none;
  int format_number = 0;  // the format button of a plot file
};

// Acts on a position: selects a curve or skips, redrawing the curve boxes
// concerned; reports the choice of a format, save&Quit or Calculate.
Resolution resolve_position(RunContext& run, PlotSession& session, std::int32_t x, std::int32_t y);

}  // namespace quorim::run
