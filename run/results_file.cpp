// "TASKNAME.res": the report of one pass: the curves and their fitted data,
// the estimates with standard deviations, the uncertainties and the
// goodness of fit.
#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "model/parameter_table.h"
#include "run/result_file_io.h"
#include "run/result_files.h"
#include "textio/fixed_format.h"

namespace quorim::run {
namespace {

using textio::blanks;
using textio::format_exponent;
using textio::format_fixed;
using textio::format_integer;
using textio::format_text;

// A field of w asterisks stands wherever a number cannot be shown.
std::string asterisks(int w) { return std::string(static_cast<std::size_t>(w), '*'); }

// The E-field of an average, or asterisks when it cannot be computed.
std::string average_field(std::optional<double> average, int w) {
  return average ? format_exponent(*average, w, 6) : asterisks(w);
}

void write_curve_line(const RunContext& run, int c, std::ostream& out) {
  const std::int32_t first = run.curves.first_datum(c);
  const std::int32_t last = run.curves.last_datum(c);
  // A curve whose last datum precedes its first has no data.
  const std::int32_t n_c = last >= first ? last - first + 1 : 0;
  const auto fitted = [&run](std::int32_t i) { return run.data.datum_flag[i - 1] == '1'; };

  // Only data flagged '1' are fitted. The two scans find the first and last of them; when none is
  // fitted, first_fitted ends past last.
  std::int32_t first_fitted = first;
  while (first_fitted <= last && !fitted(first_fitted)) ++first_fitted;
  std::int32_t last_fitted = last;
  while (last_fitted >= first && !fitted(last_fitted)) --last_fitted;

  out << format_integer(c, 2) << ":";
  if (first_fitted > last) {
    // No fitted datum: every datum is omitted from either end.
    out << format_integer(0, 3) << " fitted data (p[H]=" << asterisks(4) << "-" << asterisks(4)
        << ")," << format_integer(n_c, 3) << "/" << format_integer(n_c, 3);
  } else {
    // Only unfitted data at the ends count as omitted, so the fitted count is the whole span
    // between them. Flags 0011011100 over ten data give 2/2 omitted and 6 fitted, with the
    // interior '0' included.
    const std::int32_t at_start = first_fitted - first;
    const std::int32_t at_end = last - last_fitted;
    // The p[H] range is -lg[H+] at those two data, or NaN when the last fit left no model values.
    out << format_integer(n_c - at_start - at_end, 3)
        << " fitted data (p[H]=" << format_fixed(-latest_lg_h(run, first_fitted), 4, 1) << "-"
        << format_fixed(-latest_lg_h(run, last_fitted), 4, 1) << ")," << format_integer(at_start, 3)
        << "/" << format_integer(at_end, 3);
  }
  out << " omitted data from start/end." << '\n';
}

void write_parameter_line(const RunContext& run, int slot, std::ostream& out) {
  const model::ParameterTable& p = run.parameters;
  const model::SlotRow& row = model::slot_row(slot);
  const bool th0 = row.kind == model::SlotKind::initial_protons;
  const bool junction = slot == model::slot::JH || slot == model::slot::JOH;
  std::string th0_base;
  if (th0) {
    // The protons that the curve's acid brings in as weighed.
    const double ta0 = p.value(model::slot::TA0(row.curve));
    // Example: TA0 = 0.01 with an H:A ratio of 2 gives a TH0_base of 0.02.
    th0_base = "(TH0_base=" + format_exponent(ta0 * run.model.nh[row.curve - 1], 13, 6) + ")";
  }

  out << blanks(1) << format_text(p.name(slot), 8) << format_exponent(p.value(slot), 14, 6);
  // A nonzero flag means the parameter was fitted, and its standard deviation and the value the
  // last calculation started from follow. Otherwise the line says fixed, with the TH0 base or the
  // junction advice where they apply.
  if (p.flag(slot) != 0) {
    // In a problem that is not full rank, a standard deviation of 0 marks a
    // parameter the library could not estimate, not one known exactly.
    const double sd = run.results.standard_deviation(slot);
    // Example: with rank deficiency 1, a fitted parameter whose standard deviation is 0 shows 14
    // asterisks; with full rank the 0 is printed.
    const bool undetermined = sd == 0.0 && run.results.rank_deficiency() > 0;
    out << (undetermined ? asterisks(14) : format_exponent(sd, 14, 6))
        << format_exponent(run.results.initial_value(slot), 16, 6);
    if (th0) out << "  " << th0_base;
    if (junction) out << format_text("(Fitting is not recommended!)", 30);
  } else if (th0) {
    out << "  fixed" << blanks(25) << th0_base;
  } else if (junction) {
    out << format_text("fixed (Fitting is not recommended!)", 37);
  } else {
    out << format_text("fixed", 7);
  }
  out << '\n';
}

// Weighted deviations of the volume and of the measured value.
struct Deviations {
  double volume = 0.0;
  double value = 0.0;
  std::int32_t omitted = 0;  // data flagged '0'
};

// Each weight is divided by the largest over all data, so the scaled weights lie in 0..1; wd 2
// with wmax_v 4 and delta 0.1 adds 0.0025. Every datum in the range is summed whatever its flag,
// and the '0' flags are only counted. Without model values, the NaN errors make both sums NaN.
Deviations sum_deviations(const RunContext& run, std::int32_t first, std::int32_t last,
                          double wmax_v, double wmax_e) {
  Deviations sums;
  const bool fitted = run.results.model_gave_values();
  for (std::int32_t i = first; i <= last; ++i) {
    const double delta = fitted ? run.results.delta(i) : kNoValue;
    const double epsilon = fitted ? run.results.epsilon(i) : kNoValue;
    // Without any positive weight the average is not defined; its sum is unused.
    const double dv = wmax_v > 0.0 ? run.data.wd[i - 1] / wmax_v * delta : 0.0;
    const double de = wmax_e > 0.0 ? run.data.we[i - 1] / wmax_e * epsilon : 0.0;
    sums.volume += dv * dv;
    sums.value += de * de;
    if (run.data.datum_flag[i - 1] == '0') ++sums.omitted;
  }
  return sums;
}

// sqrt(sum / dof), or empty when the degrees of freedom leave no average.
// A sum that is not finite gives an average that is not either.
std::optional<double> average(double sum, std::int32_t dof, bool defined) {
  // A missing average is shown as asterisks by average_field.
  if (!defined || dof <= 0) return std::nullopt;
  return std::sqrt(sum / static_cast<double>(dof));
}

void write_statistics(const RunContext& run, std::ostream& out) {
  const std::int32_t n = run.data.n_data;
  const std::int32_t n_curves = run.curves.n_curves;
  // The largest weights come from all data, and the per-curve lines use them too. Without data
  // they stay 0, which leaves both averages undefined.
  double wmax_v = n > 0 ? run.data.wd[0] : 0.0;
  double wmax_e = n > 0 ? run.data.we[0] : 0.0;
  for (std::int32_t i = 2; i <= n; ++i) {
    if (run.data.wd[i - 1] > wmax_v) wmax_v = run.data.wd[i - 1];
    if (run.data.we[i - 1] > wmax_e) wmax_e = run.data.we[i - 1];
  }
  const bool volume_defined = wmax_v > 0.0;
  const bool value_defined = wmax_e > 0.0;

  const std::int32_t npp = run.results.estimated_parameters();
  const Deviations all = sum_deviations(run, 1, n, wmax_v, wmax_e);
  // Example: 50 data, 5 omitted and 6 estimated parameters leave 39 degrees of freedom.
  const std::int32_t dof = n - all.omitted - npp;

  const auto per_curve = [&](bool volume) {
    // Per-curve lines appear only when there are two or more curves.
    if (n_curves < 2) return;
    for (int c = 1; c <= n_curves; ++c) {
      const std::int32_t first = run.curves.first_datum(c);
      const std::int32_t last = run.curves.last_datum(c);
      const std::int32_t n_c = last >= first ? last - first + 1 : 0;
      const Deviations sums = sum_deviations(run, first, last, wmax_v, wmax_e);
      // The estimated parameters are shared among the curves by integer division, so with 7
      // parameters and 2 curves each curve loses 3 degrees of freedom.
      const std::int32_t dof_c = n_c - sums.omitted - npp / n_curves;
      const std::optional<double> avg = volume ? average(sums.volume, dof_c, volume_defined)
                                               : average(sums.value, dof_c, value_defined);
      out << format_text("only for curve", 37) << format_integer(c, 3) << ":"
          << average_field(avg, 14) << '\n';
    }
  };

  // The lines follow this order: overall volume, per-curve volume, overall value, per-curve value.
  out << " Average of weighted deviation of volume: "
      << average_field(average(all.volume, dof, volume_defined), 13) << '\n';
  per_curve(true);
  // The two labels have the same length, so the value column lines up in either mode.
  out << blanks(5)
      << (run.mode == model::MeasurementMode::ph ? "Average of weighted deviation of pH: "
                                                 : " Average of weighted deviation of E: ")
      << average_field(average(all.value, dof, value_defined), 13) << '\n';
  per_curve(false);
}

void write_report(const RunContext& run, std::ostream& out) {
  const TaskFiles& files = run.files;
  const bool ph = run.mode == model::MeasurementMode::ph;
  const TitrationData& data = run.data;
  const FitResults& results = run.results;

  // The report runs from the version and input name to one line per curve, then the parameters
  // that listed_in_results picks for this shape of task, the uncertainties, the fit counters and
  // the averages.
  out << "***** Used version: " << files.version_line.trimmed() << '\n';
  out << "***** Input file: " << files.input_name.trimmed() << '\n';
  out << "Curve(s):" << '\n';
  for (int c = 1; c <= run.curves.n_curves; ++c) write_curve_line(run, c, out);

  out << "***** Estimated parameter values:" << '\n';
  out << "     Name  Final value   Std. deviation  Initial value of the last calculation" << '\n';
  const model::TaskShape shape{run.model.n_acid, run.curves.n_curves};
  for (int slot = 1; slot <= model::kParameterCount; ++slot) {
    if (model::listed_in_results(slot, shape)) write_parameter_line(run, slot, out);
  }

  out << "***** Experimental uncertainties:" << '\n';
  out << blanks(1) << format_exponent(data.s_v_abs, 9, 3) << " or "
      << format_exponent(data.s_v_rel, 9, 3) << "*Vm cm3 for the volume, whichever is larger"
      << '\n';
  out << blanks(1) << format_exponent(data.s_e, 9, 3) << (ph ? " unit for pH" : " mV for E")
      << '\n';

  out << "***** Goodness-of-Fit statistics:" << '\n';
  out << blanks(9) << "           Number of iterations: " << format_integer(results.iterations(), 5)
      << '\n';
  out << blanks(9)
      << " Number of function evaluations: " << format_integer(results.function_evaluations(), 5)
      << '\n';
  out << blanks(9)
      << " Number of Jacobian evaluations: " << format_integer(results.jacobian_evaluations(), 5)
      << '\n';
  out << blanks(9)
      << "                Rank deficiency: " << format_integer(results.rank_deficiency(), 5)
      << '\n';
  write_statistics(run, out);
}

}  // namespace

// The whole report goes through write_result_file, and both the false result and its message line
// come from there.
bool write_results(RunContext& run) {
  return write_result_file(run, run.files.results_name,
                           [&run](std::ostream& out) { write_report(run, out); });
}

}  // namespace quorim::run
