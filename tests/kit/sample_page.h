// A page like the one the calibration run draws into a plot file: the main
// graph with its legend, the two residual graphs and the result box, drawn
// with kit operations only, from two made-up titration curves.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "kit/plot/plot.h"

namespace quorim::kit::sample {

// Parallel vectors: index i is the same titration point in each, and all have the same length.
struct SampleCurve {
  std::vector<double> volume, measured, initial, fitted_volume, fitted, value_residual, ph,
      volume_residual;
  std::vector<bool> omitted;
};

// Two curves of 25 points each, with v = 0.4*i running from 0 to 9.6; pH is a sigmoid from 2.5 to
// 10.5 centred on the end point. For curve 0 at i = 10, v = 4 and pH = 2.5 + 8/2 = 6.5. The value
// residual is fitted minus measured, the fitted volume is the volume plus its residual, and points
// 0, 1 and 24 are omitted.
inline std::vector<SampleCurve> sample_curves() {
  std::vector<SampleCurve> curves(2);
  for (int c = 0; c < 2; ++c) {
    SampleCurve& k = curves[static_cast<std::size_t>(c)];
    const double end_point = 4.0 + 2.0 * c;
    for (int i = 0; i < 25; ++i) {
      const double v = 0.4 * i;
      const double ph = 2.5 + 8.0 / (1.0 + std::exp(-(v - end_point) * 1.6));
      const double wiggle = std::sin(3.0 * i + c);
      k.volume.push_back(v);
      k.ph.push_back(ph);
      k.measured.push_back(420.0 - 59.2 * ph + 1.5 * wiggle);
      k.initial.push_back(430.0 - 58.0 * ph);
      k.value_residual.push_back(-1.5 * wiggle);
      k.volume_residual.push_back(0.002 * std::cos(2.0 * i + c));
      k.fitted_volume.push_back(v + k.volume_residual.back());
      k.fitted.push_back(420.0 - 59.2 * ph);
      k.omitted.push_back(i < 2 || i == 24);
    }
  }
  return curves;
}

// The tests build this with brace initialisers in field order, so reordering the fields changes
// their meaning.
struct PageOptions {
  std::string keyword;  // the output format
  std::string path;
  bool device_fonts = true;  // false: the stroked font in every format
  int raster_width = 853, raster_height = 603;
  // Selects setpag("PS4L") for any format, e.g. a PNG reference with the PostScript page.
  bool postscript_page = false;  // the page of "PS  " whatever the format
};

// The page set-up of a plot file.
inline void set_up_page(Plot& plot, const PageOptions& options) {
  const std::string& keyword = options.keyword;
  plot.metafl(keyword);
  plot.setfil(options.path);
  const bool raster = keyword == "SVG " || keyword == "TIFF" || keyword == "PNG " ||
                      keyword == "PPM " || keyword == "BMP " || keyword == "GIF ";
  // Only these formats get a pixel size.
  if (raster) plot.winsiz(options.raster_width, options.raster_height);
  if (keyword == "PS  " || options.postscript_page) {
    plot.setpag("PS4L");
  } else {
    if (keyword == "EPS ") plot.pagmod("NONE");
    // The height follows the raster's aspect: 2970 / 853 * 603 = 2099.5, which is truncated to
    // 2099.
    plot.page(2970, static_cast<int>(2970.0 / options.raster_width * options.raster_height));
  }
  plot.scrmod("REVERS");
  plot.errdev("FILE");
  plot.errfil("quorim.log");
  // Page, file and message settings must come before disini; the remaining settings follow it.
  plot.disini();
  plot.erase();
  plot.errmod("PROTOCOL", "OFF");
  plot.csrtyp("NONE");
  plot.pagorg("BOTTOM");
  plot.setvlt("VGA");
  plot.chncrv("NONE");
  plot.nochek();
  plot.simplx();
  // '#' switches to the GREEK alphabet and '^' to INSTRUCTION; the result-box texts use both.
  plot.smxalf("GREEK", "#", "#", 1);
  plot.smxalf("INSTRUCTION", "^", "^", 2);
  // Without device fonts, every format keeps the stroked font chosen by simplx above.
  if (options.device_fonts) {
    if (keyword == "PDF ") plot.psfont("Helvetica");
    if (keyword == "PS  " || keyword == "EPS " || keyword == "SVG ")
      plot.psfont("Helvetica-Narrow");
    if (keyword == "WMF ") plot.winfnt("Arial");
  }
  plot.mixalf();
  plot.axclrs(15, "ALL", "XY");
  plot.ticlen(16, 8);
}

// Reads the page size, so set_up_page must run first. Each of the three axis systems ends with
// endgrf before the next begins.
inline void draw_graphs(Plot& plot, bool with_result_box = true) {
  const std::vector<SampleCurve> curves = sample_curves();
  const int colours[] = {4, 1};
  std::int32_t w = 0, h = 0;
  plot.getpag(w, h);

  // Main graph.
  double x_low = 1e300, x_high = -1e300, y_low = 1e300, y_high = -1e300;
  for (const SampleCurve& k : curves) {
    for (std::size_t i = 0; i < k.volume.size(); ++i) {
      x_low = std::min({x_low, k.volume[i], k.fitted_volume[i]});
      x_high = std::max({x_high, k.volume[i], k.fitted_volume[i]});
      y_low = std::min({y_low, k.measured[i], k.initial[i], k.fitted[i]});
      y_high = std::max({y_high, k.measured[i], k.initial[i], k.fitted[i]});
    }
  }
  // A 2% margin on each side of the data range.
  const double dx = 0.02 * (x_high - x_low), dy = 0.02 * (y_high - y_low);
  const double xs[] = {x_low - dx, x_high + dx}, ys[] = {y_low - dy, y_high + dy};
  plot.height(30);
  plot.axspos(250, 155);
  // Integer arithmetic: for w = 2970, 52*2970/100 = 1544, so the length is 1234; for h = 2099 the
  // height is 1414.
  plot.axslen(52 * w / 100 - 310, h - 685);
  plot.ticpos("REVERS", "XY");
  plot.labdig(-1, "Y");
  plot.ax2grf();
  plot.frame(0);
  plot.name("V]$ (cm[3$)", "X");
  plot.name("E (mV)", "Y");
  plot.setscl(xs, 2, "X");
  plot.setscl(ys, 2, "Y");
  plot.graf(0, 1, 0, 1, 0, 1, 0, 1);
  plot.setclr(15);
  plot.dotl();
  plot.grid(1, 1);
  // Per curve: the initial curve thin and dashed without markers, then symbols only (15 for
  // omitted points, 21 otherwise), then the fitted curve thick and solid.
  for (std::size_t c = 0; c < curves.size(); ++c) {
    const SampleCurve& k = curves[c];
    plot.setclr(colours[c]);
    plot.incmrk(0);
    plot.thkcrv(1);
    plot.dashm();
    plot.curve(k.volume, k.initial, static_cast<int>(k.volume.size()));
    plot.incmrk(-1);
    plot.hsymbl(12);
    for (std::size_t i = 0; i < k.volume.size(); ++i) {
      plot.rlsymb(k.omitted[i] ? 15 : 21, k.volume[i], k.measured[i]);
    }
    plot.incmrk(0);
    plot.thkcrv(3);
    plot.solid();
    plot.curve(k.fitted_volume, k.fitted, static_cast<int>(k.volume.size()));
  }
  std::string buffer(300, ' ');
  plot.height(25);
  plot.linesp(2.0);
  // Six lines of 16 characters, 96 of the buffer's 300.
  plot.legini(buffer, static_cast<int>(curves.size()) + 4, 16);
  plot.legtit("");
  plot.legopt(4.0, 0.5, 0.01);
  plot.setclr(15);
  plot.legpat(-1, 1, 15, -1, -1, 1);
  plot.leglin(buffer, "omitted data", 1);
  plot.legpat(-1, 1, 21, -1, -1, 2);
  plot.leglin(buffer, "fitted data", 2);
  plot.legpat(5, 1, -1, -1, -1, 3);
  plot.leglin(buffer, "initial curve(s)", 3);
  plot.legpat(0, 3, -1, -1, -1, 4);
  plot.leglin(buffer, "fitted curve(s)", 4);
  for (std::size_t c = 0; c < curves.size(); ++c) {
    // Curve lines follow the four fixed lines, as numbers 5 and 6.
    const int line = static_cast<int>(c) + 5;
    plot.legpat(-1, 1, -1, colours[c], 16, line);
    plot.leglin(buffer, "curve  " + std::to_string(c + 1), line);
  }
  plot.legend(buffer, 7);
  plot.endgrf();

  // The grid, then the line and symbols of every curve through (x, y), and the
  // end of the axis system: the same in both residual graphs.
  const auto residual_curves = [&](std::vector<double> SampleCurve::*x,
                                   std::vector<double> SampleCurve::*y) {
    plot.setclr(15);
    plot.dotl();
    plot.grid(1, 1);
    for (std::size_t c = 0; c < curves.size(); ++c) {
      const SampleCurve& k = curves[c];
      plot.setclr(colours[c]);
      plot.thkcrv(1);
      plot.solid();
      plot.incmrk(0);
      plot.hsymbl(10);
      plot.curve(k.*x, k.*y, static_cast<int>((k.*x).size()));
      plot.incmrk(-1);
      for (std::size_t i = 0; i < (k.*x).size(); ++i) {
        plot.rlsymb(k.omitted[i] ? 15 : 21, (k.*x)[i], (k.*y)[i]);
      }
    }
    plot.endgrf();
  };

  // Value-residual graph: p[H] downward in mV mode.
  double r_low = 1e300, r_high = -1e300, p_low = 1e300, p_high = -1e300, v_low = 1e300,
         v_high = -1e300;
  for (const SampleCurve& k : curves) {
    for (std::size_t i = 0; i < k.volume.size(); ++i) {
      r_low = std::min(r_low, k.value_residual[i]);
      r_high = std::max(r_high, k.value_residual[i]);
      p_low = std::min(p_low, k.ph[i]);
      p_high = std::max(p_high, k.ph[i]);
      v_low = std::min(v_low, k.volume_residual[i]);
      v_high = std::max(v_high, k.volume_residual[i]);
    }
  }
  const double dr = 0.02 * (r_high - r_low), dp = 0.02 * (p_high - p_low);
  const double rs[] = {r_low - dr, r_high + dr};
  // The pH axis is reversed, so pH grows downward. The loop gives the largest integer not above
  // the bottom: pH tops out near 10.5, dp is about 0.16, p_bottom about 10.66, so first is 10.
  const double p_bottom = p_high + dp, p_top = p_low - dp;
  double first = 15;
  while (first > p_bottom) first -= 1;
  plot.height(20);
  // The same size as the main graph, shifted right by 48% of the page.
  plot.axspos(48 * w / 100 + 250, 155);
  plot.axslen(52 * w / 100 - 310, h - 685);
  plot.labdig(-1, "Y");
  plot.ax2grf();
  plot.frame(0);
  plot.name("pH]c$", "Y");
  plot.name("E]c$-E]m$ (mV)", "X");
  plot.namjus("RIGHT", "Y");
  // x gets the residual scale from setscl, while y takes graf's own reversed ends.
  plot.reset("SETSCL");
  plot.setscl(rs, 2, "X");
  plot.graf(0, 1, 0, 1, p_bottom, p_top, first, -1);
  residual_curves(&SampleCurve::value_residual, &SampleCurve::ph);

  // Volume-residual graph above the main graph, on its volume scale.
  const double dv = 0.03 * (v_high - v_low);
  const double vs[] = {v_low - dv, v_high + dv};
  // Its bottom at h - 500 and length 480 put its top 20 units below the page top.
  plot.axspos(250, h - 500);
  plot.axslen(52 * w / 100 - 310, 480);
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
  // The main graph's x scale, so the volumes line up; the x axis gets no line, labels or ticks.
  plot.setscl(xs, 2, "X");
  plot.setscl(vs, 2, "Y");
  plot.graf(0, 1, 0, 1, 0, 1, 0, 1);
  residual_curves(&SampleCurve::volume, &SampleCurve::volume_residual);
  plot.reset("NOLINE");
  plot.reset("LABELS");
  plot.setclr(15);
  // Without the result box, the page-format test checks that the comparison notices the missing
  // box.
  if (!with_result_box) return;

  // Result box in the upper right corner.
  const int left = 52 * w / 100 - 50, right = w - 10, top = h - 10;
  const int xc = (left + right) / 2;
  plot.rndrec(left, top, right - left, 480, 2);
  plot.height(30);
  plot.txtjus("CENT");
  plot.messag("Results calculated by Quorim v1.32a-20070323", xc, top - 15);
  plot.messag(" at Fri Mar 23 10:15:00 2007", xc, top - 75);
  plot.txtjus("LEFT");
  const int x = left + 30;
  plot.messag("TASKNAME: sample", x, top - 150);
  plot.messag("Uncertainties: V/cm[3$=1.0[.$10[-03$ or 2.0[.$10[-03.$V]m$; E= 0.10 mV", x,
              top - 217);
  plot.messag("E'=  401.23 mV, m]E$= 59.160, (J]H$,J]OH$)=(   0.0,   0.0) mV/M", x, top - 285);
  plot.messag("pK]w$=13.787, c]b$= 0.1000[.$10[+00$ M, c]CO]3$][2-$= 0.000[.$10[+00$ M", x,
              top - 352);
  plot.messag("lg]]] $#b#]1$^C-3^[A$=  4.756, lg]]] $#b#]2$^C-3^[A$=  9.123", x, top - 427);
}

}  // namespace quorim::kit::sample
