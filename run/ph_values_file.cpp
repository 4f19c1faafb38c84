// "TASKNAME.phv": the sample readings converted into p[H] and a corrected
// value with the fitted electrode constants.
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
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

// Tolerance under which two readings or two value errors count as equal; it also lets a reading
// this close to a datum bracket that datum.
constexpr double kCoincidence = 1e-10;

// The value error of the last fit interpolated linearly at the reading e
// between the first pair of neighbouring blank-curve data that brackets it,
// added to e.  Empty when no pair brackets e.
std::optional<double> interpolate_on_blank_curve(const RunContext& run, double e) {
  // The blank curve's data f..g are walked as neighbouring pairs (i, i+1), and the first pair that
  // brackets e decides; when g is not above f there is no pair and the result is empty.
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
    // Equal errors at both ends need no interpolation, and coinciding readings with unequal errors
    // take their mean, so the division below never meets a near-zero y1 - y2.
    if (std::fabs(eps1 - eps2) < kCoincidence) return e + eps1;
    if (std::fabs(y1 - y2) < kCoincidence) return e + (eps1 + eps2) * 0.5;
    // Example: y1 = 100, y2 = 200, eps1 = 1, eps2 = 3 and e = 150 give 150 + 3 + (-50)(-2)/(-100)
    // = 152; at e = y2 the added error is eps2, at e = y1 it is eps1.
    return e + eps2 + (e - y2) * (eps1 - eps2) / (y1 - y2);
  }
  return std::nullopt;
}

std::string header_record(const RunContext& run, bool junction_method) {
  // The column heads follow the measurement mode, so the header names either pH or E values.
  const bool ph = run.mode == model::MeasurementMode::ph;
  std::string header = format_text("Vm", 3) + format_text("p[H]", 16);
  header += ph ? format_text("pHm", 7) + format_text("pHc,Nernstian", 23)
               : format_text("Em", 6) + format_text("Ec,Nernstian", 23);
  // The suffix tells which of the two methods in write made the corrected column.
  if (!junction_method) return header + " (from interpolation)";
  return header + (ph ? " (from JH^p & JOH^p)" : " (from JH & JOH)");
}

}  // namespace

PhValueRecords::PhValueRecords(const RunContext& run, std::ostream& out) : run_(run), out_(out) {
  const model::ParameterTable& p = run.parameters;
  // The junction terms decide the corrected column when their fit flags sum to more than zero. The
  // constants are read once here, so every record uses the values present at construction; pKw 14
  // gives kw_ = 1e-14.
  junction_method_ = p.flag(model::slot::JH) + p.flag(model::slot::JOH) > 0;
  kw_ = std::pow(10.0, -p.value(model::slot::pKw));
  e0_ = p.value(model::slot::E0);
  s_ = p.value(model::slot::slope);
  jh_ = p.value(model::slot::JH);
  joh_ = p.value(model::slot::JOH);
  out_ << header_record(run, junction_method_) << '\n';
}

void PhValueRecords::write(const SampleReading& reading) {
  const double v = reading.volume;
  const double e = reading.value;
  double unused = 0.0;
  // The first call passes zero for both junction terms and keeps the returned p[H]. The second
  // passes jh_ and joh_ and keeps only its last output, the Nernstian corrected value.
  const double ph = model::ph_from_potential(e, kw_, e0_, s_, 0.0, 1.0, 0.0, 1.0, unused);
  double nernstian = 0.0;
  model::ph_from_potential(e, kw_, e0_, s_, jh_, 1.0, joh_, 1.0, nernstian);

  out_ << format_exponent(v, 10, 4) << format_fixed(ph, 10, 4) << format_exponent(e, 13, 5);
  if (junction_method_) {
    out_ << format_exponent(nernstian, 13, 5);
  } else if (const std::optional<double> corrected = interpolate_on_blank_curve(run_, e)) {
    out_ << format_exponent(*corrected, 13, 5);
  } else {
    out_ << format_text("Outside of calibrated range.", 30);
  }
  out_ << '\n';
}

bool write_ph_values(RunContext& run,
                     const std::function<void(PhValueRecords&)>& convert_readings) {
  return write_result_file(run, run.files.ph_values_name, [&](std::ostream& out) {
    PhValueRecords records(run, out);
    convert_readings(records);
  });
}

}  // namespace quorim::run
