// "TASKNAME.phv": the sample readings converted into p[H] and a corrected
// value with the fitted electrode constants.
#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

#include "model/parameter_table.h"
#include "model/ph_from_potential.h"
#include "run/result_file_io.h"
#include "run/result_files.h"
#include "run/task_input.h"
#include "textio/fixed_format.h"

namespace quorim::run {
namespace {

using textio::format_exponent;
using textio::format_fixed;
using textio::format_text;

constexpr double kCoincidence = 1e-10;

// The value error of the last fit interpolated linearly at the reading e
// between the first pair of neighbouring blank-curve data that brackets it,
// added to e.  Empty when no pair brackets e.
std::optional<double> interpolate_on_blank_curve(const RunContext& run, double e) {
  const std::int32_t f = run.curves.blank_first;
  const std::int32_t g = run.curves.blank_last;
  for (std::int32_t i = f; i < g; ++i) {
    const double y1 = run.data.em[i - 1];
    const double y2 = run.data.em[i];
    const bool brackets = (e >= std::fmin(y1, y2) && e <= std::fmax(y1, y2)) ||
                          std::fabs(e - y1) < kCoincidence || std::fabs(e - y2) < kCoincidence;
    if (!brackets) continue;
    const double eps1 = run.results.epsilon(i);
    const double eps2 = run.results.epsilon(i + 1);
    if (std::fabs(eps1 - eps2) < kCoincidence) return e + eps1;
    if (std::fabs(y1 - y2) < kCoincidence) return e + (eps1 + eps2) * 0.5;
    return e + eps2 + (e - y2) * (eps1 - eps2) / (y1 - y2);
  }
  return std::nullopt;
}

std::string header_record(const RunContext& run, bool junction_method) {
  const bool ph = run.mode == model::MeasurementMode::ph;
  std::string header = format_text("Vm", 3) + format_text("p[H]", 16);
  header += ph ? format_text("pHm", 7) + format_text("pHc,Nernstian", 23)
               : format_text("Em", 6) + format_text("Ec,Nernstian", 23);
  if (!junction_method) return header + " (from interpolation)";
  return header + (ph ? " (from JH^p & JOH^p)" : " (from JH & JOH)");
}

// The p[H] and the corrected value of every reading, after the header.
std::string ph_values_text(const RunContext& run, const SampleReadings& samples) {
  const model::ParameterTable& p = run.parameters;
  const double kw = std::pow(10.0, -p.value(model::slot::pKw));
  const double e0 = p.value(model::slot::E0);
  const double s = p.value(model::slot::slope);
  const double jh = p.value(model::slot::JH);
  const double joh = p.value(model::slot::JOH);
  const bool junction_method = p.flag(model::slot::JH) + p.flag(model::slot::JOH) > 0;

  std::ostringstream out;
  out << header_record(run, junction_method) << '\n';
  for (const SampleReading& reading : samples.readings) {
    const double v = reading.volume;
    const double e = reading.value;
    double unused = 0.0;
    const double ph = model::ph_from_potential(e, kw, e0, s, 0.0, 1.0, 0.0, 1.0, unused);
    double nernstian = 0.0;
    model::ph_from_potential(e, kw, e0, s, jh, 1.0, joh, 1.0, nernstian);

    out << format_exponent(v, 10, 4) << format_fixed(ph, 10, 4) << format_exponent(e, 13, 5);
    if (junction_method) {
      out << format_exponent(nernstian, 13, 5);
    } else if (const std::optional<double> corrected = interpolate_on_blank_curve(run, e)) {
      out << format_exponent(*corrected, 13, 5);
    } else {
      out << format_text("Outside of calibrated range.", 30);
    }
    out << '\n';
  }
  return out.str();
}

}  // namespace

bool write_ph_values(RunContext& run, const SampleReadings& samples) {
  return write_result_file(run, run.files.ph_values_name, ph_values_text(run, samples));
}

}  // namespace quorim::run
