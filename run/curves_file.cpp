// "TASKNAME.crv": every datum with its measured, initial and fitted values,
// the estimated errors of both variables, its p[H] and junction term.
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

#include "model/parameter_table.h"
#include "run/result_file_io.h"
#include "run/result_files.h"
#include "textio/fixed_format.h"

namespace quorim::run {
namespace {

using textio::format_exponent;
using textio::format_fixed;
using textio::format_text;

// Seven 14-wide titles, an 8-wide p[H], Vm and the measured value again, then the junction title,
// 21 wide in pH mode and 17 otherwise; pH mode swaps each E title for its pH one.
std::string header_record(model::MeasurementMode mode) {
  const bool ph = mode == model::MeasurementMode::ph;
  const char* const titles[] = {
      "Vm",   ph ? "pHm" : "Em",    ph ? "pHc0" : "Ec0", "Vc", ph ? "pHc" : "Ec",
      "Verr", ph ? "pHerr" : "Eerr"};
  std::string header;
  for (const char* title : titles) header += format_text(title, 14);
  header += format_text("p[H]", 8);
  header += format_text("Vm", 14) + format_text(ph ? "pHm" : "Em", 14);
  header += ph ? format_text("-JH^p*[H]-JOH^p*[OH]", 21) : format_text("-JH*[H]-JOH*[OH]", 17);
  return header;
}

// Writes one record per datum, from 1 to n_data. A curve banner goes before datum 1 and before any
// datum whose curve differs from the previous datum's, so a curve that appears again later gets a
// second banner.
void write_table(const RunContext& run, std::ostream& out) {
  const TitrationData& data = run.data;
  const FitResults& results = run.results;
  const double pkw = run.parameters.value(model::slot::pKw);
  const double jh = run.parameters.value(model::slot::JH);
  const double joh = run.parameters.value(model::slot::JOH);

  // Where the model gave no value, NaN stands in its columns.
  const bool fitted = results.model_gave_values();
  out << header_record(run.mode) << '\n';
  for (std::int32_t i = 1; i <= data.n_data; ++i) {
    const std::int32_t curve = run.curve_of[i - 1];
    if (i == 1 || curve != run.curve_of[i - 2]) {
      out << " * * * * * * * * * * * Curve " << curve << ":" << '\n';
    }
    const double lg = latest_lg_h(run, i);
    // Computes -JH * 10^lg - JOH * 10^(-pKw - lg) from the value latest_lg_h gives. With lg = -3
    // and pKw = 14, this is -JH * 1e-3 - JOH * 1e-11; the p[H] column shows -lg, here 3.
    const double junction = -jh * std::pow(10.0, lg) - joh * std::pow(10.0, -pkw - lg);
    // The corrected volume is written even when the model gave no values. Ec0 holds kNoValue
    // unless the direct model call succeeded.
    out << format_exponent(data.vm[i - 1], 14, 6) << format_exponent(data.em[i - 1], 14, 6)
        << format_exponent(data.ec0_given ? data.ec0[i - 1] : kNoValue, 14, 6)
        << format_exponent(results.corrected_volume(i), 14, 6)
        << format_exponent(fitted ? results.fitted_value(i) : kNoValue, 14, 6)
        << format_exponent(fitted ? results.delta(i) : kNoValue, 14, 6)
        << format_exponent(fitted ? results.epsilon(i) : kNoValue, 14, 6)
        << format_fixed(-lg, 8, 4);
    // Vm and the measured value are repeated only for a datum whose volume weight exceeds 1; any
    // other datum gets two asterisks.
    if (data.wd[i - 1] > 1.0) {
      out << format_exponent(data.vm[i - 1], 14, 6) << format_exponent(data.em[i - 1], 14, 6);
    } else {
      out << format_text("*", 14) << format_text("*", 14);
    }
    out << format_exponent(junction, 14, 6) << '\n';
  }
}

}  // namespace

bool write_curves(RunContext& run) {
  return write_result_file(run, run.files.curves_name,
                           [&run](std::ostream& out) { write_table(run, out); });
}

}  // namespace quorim::run
