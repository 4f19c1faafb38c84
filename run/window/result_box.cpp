// The result box that a plot file carries where the screen has its panel.
#include "run/window/result_box.h"

#include <algorithm>

#include "run/window/plot_pass.h"
#include "textio/fixed_format.h"
#include "textio/text_field.h"
#include "textio/time_stamp.h"

namespace quorim::run {
namespace {

using textio::format_exponent;
using textio::format_fixed;

// Characters p to q (from 1) of a field.
std::string columns(const std::string& field, std::size_t p, std::size_t q) {
  // Columns are counted from 1 and include both ends: p = 5, q = 7 gives substr(4, 3). substr
  // throws std::out_of_range when p - 1 exceeds the field's length.
  return field.substr(p - 1, q - p + 1);
}

}  // namespace

std::string result_box_version_text(std::string_view version_field) {
  // The version field is cut to its first 234 characters before trailing blanks are trimmed.
  const std::string text = "Results calculated by " + std::string(version_field.substr(0, 234));
  return std::string(textio::trim_right(text));
}

std::string result_box_time_text(std::string_view time_stamp) {
  return " at " + std::string(time_stamp);
}

std::string result_box_task_text(std::string_view task_name) {
  return "TASKNAME: " + std::string(textio::trim_right(task_name));
}

std::string result_box_uncertainties_text(double s_v_abs, double s_v_rel, double s_e,
                                          model::MeasurementMode mode) {
  // Columns 1 to 3 and 5 to 7 of each width-7 exponent field go on either side of the markup
  // "[.$10["; column 4 is left out.
  const std::string v_abs = format_exponent(s_v_abs, 7, 1);
  const std::string v_rel = format_exponent(s_v_rel, 7, 1);
  std::string text = "Uncertainties: V/cm[3$=" + columns(v_abs, 1, 3) + "[.$10[" +
                     columns(v_abs, 5, 7) + "$ or " + columns(v_rel, 1, 3) + "[.$10[" +
                     columns(v_rel, 5, 7) + ".$V]m$; ";
  // In mV mode the value uncertainty is written as E with 2 decimals in width 5; in pH mode as pH
  // with 4 decimals in width 6.
  if (mode == model::MeasurementMode::mv) {
    text += "E=" + format_fixed(s_e, 5, 2) + " mV";
  } else {
    text += "pH=" + format_fixed(s_e, 6, 4);
  }
  return std::string(textio::trim_right(text));
}

std::string result_box_cell_text(const model::ParameterTable& p, model::MeasurementMode mode) {
  namespace slot = model::slot;
  std::string text;
  // Both modes read the same four slots but name them differently; mV mode gives the J terms one
  // decimal, pH mode three.
  if (mode == model::MeasurementMode::mv) {
    text = "E'=" + format_fixed(p.value(slot::E0), 8, 2) +
           " mV, m]E$=" + format_fixed(p.value(slot::slope), 7, 3) + ", (J]H$,J]OH$)=(" +
           format_fixed(p.value(slot::JH), 6, 1) + "," + format_fixed(p.value(slot::JOH), 6, 1) +
           ") mV/M";
  } else {
    text = "I]d$=" + format_fixed(p.value(slot::E0), 7, 4) +
           ", m]p$=" + format_fixed(p.value(slot::slope), 8, 5) + ", (J[p$]H$,J[p$]OH$)=(" +
           format_fixed(p.value(slot::JH), 6, 3) + "," + format_fixed(p.value(slot::JOH), 6, 3) +
           ") M[-1$";
  }
  return std::string(textio::trim_right(text));
}

std::string result_box_titrant_text(const model::ParameterTable& p) {
  namespace slot = model::slot;
  // The base and the carbonate use different widths (11 and 10), so their splits differ: columns
  // 1–7 and 9–11 for the base, 1–6 and 8–10 for the carbonate.
  const std::string base = format_exponent(p.value(slot::C_base), 11, 4);
  const std::string carbonate = format_exponent(p.value(slot::C_CO3), 10, 3);
  const std::string text = "pK]w$=" + format_fixed(p.value(slot::pKw), 6, 3) +
                           ", c]b$=" + columns(base, 1, 7) + "[.$10[" + columns(base, 9, 11) +
                           "$ M, c]CO]3$][2-$=" + columns(carbonate, 1, 6) + "[.$10[" +
                           columns(carbonate, 8, 10) + "$ M";
  return std::string(textio::trim_right(text));
}

std::string result_box_acid_text(const model::ParameterTable& p, int n_acid) {
  std::string text;
  // At most four constants are written; with n_acid = 6 the text ends in ", ...", and with n_acid
  // of 0 or less it is empty.
  for (int j = 1; j <= std::min(n_acid, 4); ++j) {
    if (j > 1) text += ", ";
    text += "lg]]] $#b#]" + std::to_string(j) +
            "$^C-3^[A$=" + format_fixed(p.value(model::slot::acid(j)), 7, 3);
  }
  if (n_acid > 4) text += ", ...";
  return std::string(textio::trim_right(text));
}

void draw_result_box(RunContext& run, PlotSession& session) {
  kit::Plot& plot = session.plot;
  const PlotRect& area = session.layout.panel_area;
  // Draws the same 480-unit-tall rounded box from the panel's top edge that the screen's side
  // panel uses.
  plot.rndrec(area.x1, area.y2, area.x2 - area.x1, 480, 2);
  plot.height(30);
  plot.txtjus("CENT");
  const std::int32_t xc = (area.x1 + area.x2) / 2;
  const std::int32_t top = area.y2;
  plot.messag(result_box_version_text(run.files.version_line.full()), xc, top - 15);
  plot.messag(result_box_time_text(textio::time_stamp_now()), xc, top - 75);
  plot.txtjus("LEFT");
  const std::int32_t x = area.x1 + 30;
  plot.messag(result_box_task_text(run.files.task_name.trimmed()), x, top - 150);
  plot.messag(
      result_box_uncertainties_text(run.data.s_v_abs, run.data.s_v_rel, run.data.s_e, run.mode), x,
      top - 217);
  plot.messag(result_box_cell_text(run.parameters, run.mode), x, top - 285);
  plot.messag(result_box_titrant_text(run.parameters), x, top - 352);
  // The acid line is written only when the model has at least one acid.
  if (run.model.n_acid >= 1) {
    plot.messag(result_box_acid_text(run.parameters, run.model.n_acid), x, top - 427);
  }
}

}  // namespace quorim::run
