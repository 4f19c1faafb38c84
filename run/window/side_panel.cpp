// The side panel of the screen: curve boxes with their skip counters, the
// skip controls, the buttons, pKw and the slope.
#include <string>

#include "run/window/plot_buttons.h"
#include "run/window/plot_pass.h"
#include "textio/fixed_format.h"

namespace quorim::run {
namespace {

// The box is filled at pattern 16, then the pattern goes back to 0 so that the outlines drawn next
// stay unfilled.
void filled_box(kit::Plot& plot, const PlotRect& r, std::int32_t fill) {
  plot.setclr(fill);
  plot.shdpat(16);
  plot.rectan(r.x1, r.y1, r.width(), r.height());
  plot.shdpat(0);
}

// Counters sit at 22% and 72% of the box width, truncated: for x1 = 0, x2 = 200 the start counter
// is at 44 and the end counter at 144.
std::int32_t start_counter_x(const PlotRect& r) { return (78 * r.x1 + 22 * r.x2) / 100; }
std::int32_t end_counter_x(const PlotRect& r) { return (28 * r.x1 + 72 * r.x2) / 100; }

// Rows with no curve are labelled in the foreground colour.
std::int32_t row_colour(const RunContext& run, int curve) {
  return curve <= run.curves.n_curves ? run.settings.curve_colour[curve - 1]
                                      : run.settings.foreground_colour;
}

// Puts the mouse cursor on "Calculate" and makes csrpos wait for input.
void set_up_cursor(PlotSession& session, PlotScreen& screen) {
  const PlotRect& calculate = session.layout.button_box(kCalculateButton);
  screen.csrmod("SET", "POS");
  std::int32_t x = calculate.centre_x();
  // csrpos counts y from the top while the layout counts from the bottom: page height 2100 and
  // centre 300 give y = 1800.
  std::int32_t y = session.layout.page_height - calculate.centre_y();
  screen.csrpos(x, y);
  // After the cursor has been placed in SET mode, READ mode makes the command loop's csrpos calls
  // wait for input.
  screen.csrmod("READ", "POS");
}

}  // namespace

void draw_curve_box(RunContext& run, PlotSession& session, int k, std::int32_t fill) {
  kit::Plot& plot = session.plot;
  const RunSettings& s = run.settings;
  const PlotRect& r = session.layout.panel_box(k);
  filled_box(plot, r, fill);
  plot.setclr(s.foreground_colour);
  // Skip counters appear only for boxes that have a curve; the outline and divider then take the
  // curve's colour, otherwise the foreground colour.
  if (k <= run.curves.n_curves) {
    plot.messag(free_form_integer(run.curves.skip_start[k - 1]), start_counter_x(r),
                r.three_quarters());
    plot.messag(free_form_integer(run.curves.skip_end[k - 1]), end_counter_x(r),
                r.three_quarters());
    plot.setclr(s.curve_colour[k - 1]);
  }
  // The outline and divider use width 5, then the width goes back to 1; the divider stops one unit
  // below the top edge.
  plot.linwid(5);
  plot.rectan(r.x1, r.y1, r.width(), r.height());
  plot.line(r.centre_x(), r.y1, r.centre_x(), r.y2 - 1);
  plot.linwid(1);
}

void draw_side_panel(RunContext& run, PlotSession& session, PlotScreen* screen) {
  kit::Plot& plot = session.plot;
  const RunSettings& s = run.settings;
  const PlotLayout& layout = session.layout;
  const PlotRect& area = layout.panel_area;
  plot.rndrec(area.x1, area.y2, area.x2 - area.x1, 480, 2);
  plot.height(30);
  plot.linwid(1);
  plot.solid();

  plot.txtjus("RIGHT");
  // Boxes 1 to 5 are numbered right-aligned to the left of the left column; boxes 6 to 10 are
  // numbered later, left-aligned to the right of the right column.
  for (int i = 1; i < kRightColumnBox; ++i) {
    plot.setclr(row_colour(run, i));
    plot.messag(free_form_integer(i), layout.panel_box(i).x1 - 10,
                layout.panel_box(i).three_quarters());
  }
  const PlotRect& box1 = layout.panel_box(1);
  const PlotRect& box6 = layout.panel_box(kRightColumnBox);
  plot.setclr(s.foreground_colour);
  plot.messag("c", box1.x1 - 10, box1.y2 + 45);

  plot.txtjus("CENT");
  for (int k = 1; k <= kCurveCapacity; ++k) {
    // The selected curve is highlighted even past n_curves; otherwise boxes without a curve are
    // dark grey and the others light grey.
    const std::int32_t fill = k == session.selected_curve ? s.highlight_colour
                              : k > run.curves.n_curves   ? kVgaDarkGrey
                                                          : kVgaLightGrey;
    draw_curve_box(run, session, k, fill);
  }
  plot.setclr(s.foreground_colour);
  for (const PlotRect* r : {&box1, &box6}) {
    plot.messag("S", start_counter_x(*r), r->y2 + 45);
    plot.messag("E", end_counter_x(*r), r->y2 + 45);
  }
  // The heading is placed at a 43:57 weighting between the left column's left edge and the right
  // column's right edge.
  plot.messag("Number of skipped data:", (43 * box1.x1 + 57 * box6.x2) / 100, box1.y2 + 90);

  plot.txtjus("LEFT");
  for (int i = kRightColumnBox; i <= kCurveCapacity; ++i) {
    plot.setclr(row_colour(run, i));
    plot.messag(std::to_string(i), layout.panel_box(i).x2 + 10,
                layout.panel_box(i).three_quarters());
  }
  plot.setclr(s.foreground_colour);
  plot.messag("c", box6.x2 + 10, box1.y2 + 45);

  plot.txtjus("CENT");
  static constexpr const char* kSkipLabels[4] = {"+start", "+end", "-start", "-end"};
  // Boxes 11 to 14 map to labels 0 to 3, so box 11 reads "+start" and box 14 "-end".
  for (int k = kPlusStartBox; k <= kMinusEndBox; ++k) {
    const PlotRect& r = layout.panel_box(k);
    filled_box(plot, r, s.highlight_colour);
    plot.setclr(s.foreground_colour);
    plot.messag(kSkipLabels[k - kPlusStartBox], r.centre_x(), r.three_quarters());
    plot.rectan(r.x1, r.y1, r.width(), r.height());
  }
  const PlotRect& plus_start = layout.panel_box(kPlusStartBox);
  const std::int32_t xm = plus_start.centre_x();
  plot.messag("Skip", xm, plus_start.y2 + 82);
  plot.messag("less at", xm, plus_start.y2 + 37);
  plot.messag("more at", xm, layout.panel_box(kMinusStartBox).y2 + 37);
  // A vertical line through the centre of the controls runs from the top of "+start" to the bottom
  // of "-end".
  plot.line(xm, plus_start.y2, xm, layout.panel_box(kMinusEndBox).y1);

  // Symbols are 40/50 of the main symbol size, truncated: 50 gives 40 and 35 gives 28.
  plot.hsymbl(40 * s.main_symbol_size / 50);
  {
    const std::int32_t x1 = plus_start.x1, x2 = plus_start.x2;
    const std::int32_t yb = layout.panel_box(kPlusEndBox).y1;
    const std::int32_t yt = layout.panel_box(kMinusStartBox).y2;
    // Six symbols of type 21 are spread over the region between the bottom of "+end" and the top
    // of "-start", at quarter and eighth points of the "+start" box's x extent.
    plot.symbol(21, (3 * x1 + x2) / 4, (3 * yb + yt) / 4);
    plot.symbol(21, (x1 + 3 * x2) / 4, (3 * yb + yt) / 4);
    plot.symbol(21, (3 * x1 + 5 * x2) / 8, (5 * yb + 3 * yt) / 8);
    plot.symbol(21, (x1 + 7 * x2) / 8, (5 * yb + 3 * yt) / 8);
    plot.symbol(21, (3 * x1 + 5 * x2) / 8, (7 * yb + yt) / 8);
    plot.symbol(21, (x1 + 7 * x2) / 8, (7 * yb + yt) / 8);
  }

  // The cursor is set up before the buttons are drawn; without a screen this step is skipped.
  if (screen != nullptr) set_up_cursor(session, *screen);

  for (int n = 1; n <= kWorkingButton; ++n) {
    const PlotRect& r = layout.button_box(n);
    // The colour depends on where the number falls relative to the named buttons: numbers below
    // SaveAndQuit use the format colour, SaveAndQuit the quit colour, Calculate the highlight, and
    // any other number up to kWorkingButton dark grey.
    const std::int32_t fill = n < kSaveAndQuitButton    ? s.format_button_colour
                              : n == kSaveAndQuitButton ? s.quit_colour
                              : n == kCalculateButton   ? s.highlight_colour
                                                        : kVgaDarkGrey;
    filled_box(plot, r, fill);
    plot.setclr(s.foreground_colour);
    plot.messag(button_label(n), r.centre_x(), r.three_quarters());
    plot.rectan(r.x1, r.y1, r.width(), r.height());
  }

  plot.txtjus("RIGHT");
  const PlotRect& pkw = layout.button_box(kPkwTextBox);
  const PlotRect& slope = layout.button_box(kSlopeTextBox);
  // pKw and the slope are right-aligned to the right edges of the two text places that follow the
  // buttons.
  plot.messag("pKw=" + textio::format_fixed(run.parameters.value(model::slot::pKw), 6, 3), pkw.x2,
              pkw.three_quarters());
  plot.messag("m=" + textio::format_fixed(run.parameters.value(model::slot::slope), 7, 4), slope.x2,
              slope.three_quarters());
}

}  // namespace quorim::run
