// The plot pass: the page set-up, the main graph with its legend, the two
// residual graphs, and the side panel on the screen or the result box in a
// plot file.
#pragma once

#include <cstdint>
#include <string>

#include "model/parameter_table.h"
#include "run/run_context.h"
#include "run/window/plot_screen.h"
#include "run/window/plot_session.h"

namespace quorim::run {

// The pass after a fit: the screen format, the set-up and the whole page.
// Without a screen the window calls are left out.
void plot_results(RunContext& run, PlotSession& session, PlotScreen* screen);

// The set-up with session.plot_format (window, page, modes, fonts, layout,
// selected curve 1), then the page from the main graph on.
void set_up_plot(RunContext& run, PlotSession& session, PlotScreen* screen);

// The page from the main graph on: the graphs, then the side panel when the
// format is the screen, or the result box in a file when settings line 34
// asks for it.  The redraw after a refit enters here.
void draw_plot_page(RunContext& run, PlotSession& session, PlotScreen* screen);

void draw_main_graph(RunContext& run, PlotSession& session);
void draw_residual_graphs(RunContext& run, PlotSession& session);

// The side panel with the cursor set-up on "Calculate"; screen only.
void draw_side_panel(RunContext& run, PlotSession& session, PlotScreen* screen);
// One curve box over what was there; the text justification must be "CENT".
void draw_curve_box(RunContext& run, PlotSession& session, int curve, std::int32_t fill);

void draw_result_box(RunContext& run, PlotSession& session);

// Prepares the file of format button k: its format and, for a page in
// pixels, the pixel size of settings line 40.
void choose_plot_file_format(RunContext& run, PlotSession& session, int format_number);
// Draws the page into the file of session.plot_format, named TASKNAME and
// the format's extension (numbered by the kit when it exists), and closes
// the plot window.  Returns the file written, empty when none.  When no
// numbered name is free (before the page is drawn, or when the file is put
// in place), it writes the message line and marks the run to end through
// its error path after the result files; a file that cannot be written gets
// its message line and the same end.
std::string draw_plot_file(RunContext& run, PlotSession& session, PlotScreen* screen);

// The p[H] axis of the value-residual graph from its widened range: high
// p[H] at the bottom in mV mode with whole-number labels falling from at
// most 14, low p[H] at the bottom in pH mode with labels rising from at
// least 0.
struct PhAxis {
  double bottom = 0.0;
  double top = 0.0;
  double first_label = 0.0;
  double step = 0.0;
};
PhAxis ph_axis(double low, double high, model::MeasurementMode mode);

// An integer as the message stream writes it: a blank, then the digits.
std::string free_form_integer(std::int64_t value);

}  // namespace quorim::run
