// How far the fit moved each datum: value residuals against p[H], volume
// residuals against the measured volume.
#include <algorithm>
#include <span>
#include <vector>

#include "run/window/plot_pass.h"

namespace quorim::run {
namespace {

// Holds the smallest and largest value found; with no values both stay 0.
struct Range {
  double low = 0.0, high = 0.0;
};

// Smallest and largest of values 1..n; the first value sets both.
template <class Value>
Range range_of(int n, Value value) {
  // When n is 0 or below the loop never runs and the range stays {0, 0}.
  Range r;
  for (int i = 1; i <= n; ++i) {
    const double v = value(i);
    if (i == 1) {
      r = {v, v};
    } else {
      if (v < r.low) r.low = v;
      if (v > r.high) r.high = v;
    }
  }
  return r;
}

Range widened(Range r, double fraction) {
  // Pushes each end out by a fraction of the span: {6.0, 10.0} widened by 0.02 gives d = 0.08 and
  // {5.92, 10.08}. A range of one value stays a single point.
  const double d = fraction * (r.high - r.low);
  return {r.low - d, r.high + d};
}

// A fixed range from the settings replaces the automatic one only when it is enabled.
std::array<double, 2> scaling(const ResidualRange& fixed, Range automatic) {
  if (fixed.enabled) return {fixed.first, fixed.second};
  return {automatic.low, automatic.high};
}

// One line and the symbols of each curve through (x(i), y(i)).
template <class X, class Y>
void draw_residual_curves(RunContext& run, kit::Plot& plot, int symbol_size, X x, Y y) {
  // For each curve, collects the points of its datum indices first to last (counted from 1), draws
  // one line through them, then places a symbol at each datum on its own with rlsymb, so each
  // datum can get its own symbol.
  const RunSettings& s = run.settings;
  std::vector<double> xs, ys;
  for (int c = 1; c <= run.curves.n_curves; ++c) {
    const int first = run.curves.first_datum(c), last = run.curves.last_datum(c);
    xs.clear();
    ys.clear();
    for (int i = first; i <= last; ++i) {
      xs.push_back(x(i));
      ys.push_back(y(i));
    }
    plot.setclr(s.curve_colour[c - 1]);
    plot.thkcrv(s.residual_curve_thickness);
    plot.solid();
    plot.incmrk(0);
    plot.hsymbl(symbol_size);
    plot.curve(xs, ys, static_cast<int>(xs.size()));
    plot.incmrk(-1);
    for (int i = first; i <= last; ++i) {
      // A datum flagged '0' gets the omitted symbol; any other flag gets the fitted one. The flags
      // are indexed from 0, hence i - 1.
      const int symbol = run.data.datum_flag[i - 1] == '0' ? s.omitted_symbol : s.fitted_symbol;
      plot.rlsymb(symbol, x(i), y(i));
    }
  }
}

void draw_grid(kit::Plot& plot, const RunSettings& s) {
  plot.setclr(s.axis_colour);
  plot.dotl();
  plot.grid(1, 1);
}

void draw_value_residuals(RunContext& run, PlotSession& session) {
  kit::Plot& plot = session.plot;
  const RunSettings& s = run.settings;
  const int n = run.data.n_data;
  auto epsilon = [&](int i) { return run.results.epsilon(i); };
  // The p[H] of a point is the negated lgh_point value.
  auto ph = [&](int i) { return -run.model.lgh_point[i - 1]; };
  // Both ranges are widened by 2% so the outermost points do not lie on the frame.
  const Range r = widened(range_of(n, epsilon), 0.02);
  const Range p = widened(range_of(n, ph), 0.02);

  const AxisPlace& place = session.layout.value_residual_graph;
  plot.height(s.residual_label_height);
  plot.axspos(place.x, place.y);
  plot.axslen(place.width, place.height);
  plot.labdig(-1, "Y");
  plot.ax2grf();
  plot.frame(0);
  plot.name("pH]c$", "Y");
  plot.name(run.mode == model::MeasurementMode::mv ? "E]c$-E]m$ (mV)" : "pH]c$-pH]m$", "X");
  const PhAxis axis = ph_axis(p.low, p.high, run.mode);
  plot.namjus("RIGHT", "Y");
  plot.reset("SETSCL");
  const std::array<double, 2> xs = scaling(s.value_residual_range, r);
  plot.setscl(xs, 2, "X");
  // The first label is the low end and the step is the whole span, so the residual axis is
  // labelled only at its two ends: {-0.5, 0.5} gives labels at -0.5 and 0.5.
  plot.graf(xs[0], xs[1], xs[0], xs[1] - xs[0], axis.bottom, axis.top, axis.first_label, axis.step);
  draw_grid(plot, s);
  draw_residual_curves(run, plot, s.value_residual_symbol_size, epsilon, ph);
  plot.endgrf();
}

void draw_volume_residuals(RunContext& run, PlotSession& session) {
  kit::Plot& plot = session.plot;
  const RunSettings& s = run.settings;
  const int n = run.data.n_data;
  auto delta = [&](int i) { return run.results.delta(i); };
  auto volume = [&](int i) { return run.data.vm[i - 1]; };
  // The volume residuals get a 3% margin at each end.
  const Range v = widened(range_of(n, delta), 0.03);

  const AxisPlace& place = session.layout.volume_residual_graph;
  plot.axspos(place.x, place.y);
  plot.axslen(place.width, place.height);
  plot.ticpos("CENTER", "XY");
  plot.reset("LABELS");
  plot.labels("NONE", "X");
  plot.ax2grf();
  plot.frame(0);
  plot.reset("LABDIG");
  plot.name("V]c$-V]m$ (cm[3$)", "Y");
  plot.name("", "X");
  plot.reset("NOLINE");
  plot.reset("TICKS");
  plot.namjus("CENTER", "Y");
  plot.noline("X");
  plot.ticks(0, "X");
  // The x scale reuses the volume limits stored in the session by the main graph, so both graphs
  // share one volume axis; the main graph must be drawn first.
  const double xs[2] = {session.volume_low, session.volume_high};
  plot.setscl(xs, 2, "X");
  const std::array<double, 2> ys = scaling(s.volume_residual_range, v);
  plot.setscl(ys, 2, "Y");
  // As on the other graph, the y axis is labelled only at its two ends.
  plot.graf(xs[0], xs[1], xs[0], xs[1] - xs[0], ys[0], ys[1], ys[0], ys[1] - ys[0]);
  draw_grid(plot, s);
  draw_residual_curves(run, plot, s.volume_residual_symbol_size, volume, delta);
  plot.endgrf();
  // Undoes this graph's NOLINE and LABELS changes so they do not carry into whatever is drawn
  // next.
  plot.reset("NOLINE");
  plot.reset("LABELS");
}

}  // namespace

// The value graph runs first; the volume graph then resets the labels, digits, lines and ticks
// that the value graph left set.
void draw_residual_graphs(RunContext& run, PlotSession& session) {
  draw_value_residuals(run, session);
  draw_volume_residuals(run, session);
}

}  // namespace quorim::run
