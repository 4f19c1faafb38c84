// The titration plot: measured points of every curve, its initial and fitted
// curves, and the legend.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "run/window/plot_pass.h"
#include "textio/fixed_format.h"

namespace quorim::run {
namespace {

// A running minimum and maximum: take only ever stretches the range, and widen pads both ends by a
// fraction of the span, e.g. 0 to 10 widened by 0.02 becomes -0.2 to 10.2.
struct Range {
  double low, high;
  void take(double v) {
    if (v < low) low = v;
    if (v > high) high = v;
  }
  void widen(double fraction) {
    const double d = fraction * (high - low);
    low -= d;
    high += d;
  }
};

// Four fixed rows come first (omitted data, fitted data, initial curves, fitted curves), then one
// row per curve in that curve's colour, which is why legini is given n_curves + 4 lines.
void draw_legend(RunContext& run, kit::Plot& plot) {
  const RunSettings& s = run.settings;
  const int n_curves = run.curves.n_curves;
  std::string buffer(300, ' ');
  plot.height(s.legend_height);
  plot.linesp(2.0);
  plot.legini(buffer, n_curves + 4, 16);
  plot.legtit("");
  plot.legopt(4.0, 0.5, 0.01);
  plot.setclr(s.foreground_colour);
  plot.legpat(-1, 1, s.omitted_symbol, -1, -1, 1);
  plot.leglin(buffer, "omitted data", 1);
  plot.legpat(-1, 1, s.fitted_symbol, -1, -1, 2);
  plot.leglin(buffer, "fitted data", 2);
  plot.legpat(5, s.initial_curve_thickness, -1, -1, -1, 3);
  plot.leglin(buffer, "initial curve(s)", 3);
  plot.legpat(0, s.fitted_curve_thickness, -1, -1, -1, 4);
  plot.leglin(buffer, "fitted curve(s)", 4);
  for (int c = 1; c <= n_curves; ++c) {
    std::string text = "curve " + textio::format_integer(c, 2);
    text.resize(256, ' ');
    plot.legpat(-1, 1, -1, s.curve_colour[c - 1], 16, 4 + c);
    plot.leglin(buffer, text, 4 + c);
  }
  plot.legend(buffer, run.mode == model::MeasurementMode::mv ? 7 : 6);
}

}  // namespace

// Scales both axes so that measured, initial and fitted values all fit, stores the padded volume
// range in the session, then draws, for each curve in its colour, the initial line, the data
// symbols and the fitted line, and ends with the legend.
void draw_main_graph(RunContext& run, PlotSession& session) {
  kit::Plot& plot = session.plot;
  const RunSettings& s = run.settings;
  const TitrationData& d = run.data;
  const FitResults& fit = run.results;
  const int n = d.n_data;

  // The range starts at the measured extremes and is stretched by each datum's initial value ec0,
  // corrected volume and fitted value; the fit accessors take 1-based indices.
  Range x{d.vm_min, d.vm_max}, y{d.em_min, d.em_max};
  for (int i = 1; i <= n; ++i) {
    y.take(d.ec0[i - 1]);
    x.take(fit.corrected_volume(i));
    y.take(fit.fitted_value(i));
  }
  x.widen(0.02);
  y.widen(0.02);
  // The session keeps the padded volume range that this graph's x axis uses.
  session.volume_low = x.low;
  session.volume_high = x.high;

  const AxisPlace& place = session.layout.main_graph;
  plot.height(s.main_label_height);
  plot.axspos(place.x, place.y);
  plot.axslen(place.width, place.height);
  plot.ticpos("REVERS", "XY");
  plot.labdig(-1, "Y");
  plot.ax2grf();
  plot.frame(0);
  plot.name("V]$ (cm[3$)", "X");
  plot.name(run.mode == model::MeasurementMode::mv ? "E (mV)" : "pH", "Y");
  const double xs[2] = {x.low, x.high}, ys[2] = {y.low, y.high};
  plot.setscl(xs, 2, "X");
  plot.setscl(ys, 2, "Y");
  // The axis origins are the range lows and each tick step is the whole span, so each axis is
  // labelled only at its two ends.
  plot.graf(x.low, x.high, x.low, x.high - x.low, y.low, y.high, y.low, y.high - y.low);
  plot.setclr(s.axis_colour);
  plot.dotl();
  plot.grid(1, 1);

  std::vector<double> corrected, fitted;
  for (int c = 1; c <= run.curves.n_curves; ++c) {
    const int first = run.curves.first_datum(c);
    // A curve whose last datum comes before its first gets a count of zero instead of a negative
    // size.
    const int count = std::max(0, run.curves.last_datum(c) - first + 1);
    // first_datum is 1-based, hence the - 1 into the 0-based vectors; curve c covers data first to
    // first + count - 1.
    const std::span<const double> vm(d.vm.data() + first - 1, static_cast<std::size_t>(count));
    const std::span<const double> ec0(d.ec0.data() + first - 1, static_cast<std::size_t>(count));
    plot.setclr(s.curve_colour[c - 1]);
    plot.incmrk(0);
    plot.thkcrv(s.initial_curve_thickness);
    plot.dashm();
    plot.curve(vm, ec0, count);
    plot.incmrk(-1);
    plot.hsymbl(s.main_symbol_size);
    for (int i = first; i < first + count; ++i) {
      // A datum flagged '0' gets the omitted symbol and any other flag the fitted symbol, placed
      // at its measured volume and value.
      plot.rlsymb(d.datum_flag[i - 1] == '0' ? s.omitted_symbol : s.fitted_symbol, d.vm[i - 1],
                  d.em[i - 1]);
    }
    // The buffers are reused for every curve and cleared, so each holds only this curve's count
    // points.
    corrected.clear();
    fitted.clear();
    for (int i = first; i < first + count; ++i) {
      corrected.push_back(fit.corrected_volume(i));
      fitted.push_back(fit.fitted_value(i));
    }
    plot.incmrk(0);
    plot.thkcrv(s.fitted_curve_thickness);
    plot.solid();
    // The fitted line runs over the corrected volumes, not the measured ones, so it can sit
    // shifted horizontally from the symbols.
    plot.curve(corrected, fitted, count);
  }

  draw_legend(run, plot);
  plot.endgrf();
}

}  // namespace quorim::run
