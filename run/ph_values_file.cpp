// The sample readings after the curves: each is copied into the modified
// input and converted into p[H] and a corrected value in "TASKNAME.phv".
#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

#include "model/parameter_table.h"
#include "model/ph_from_potential.h"
#include "run/result_file_io.h"
#include "run/result_files.h"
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

bool converts_sample_readings(const RunContext& run) {
  return run.first_pass && run.task_reader != nullptr && run.data.terminator_value < -999.0 &&
         run.curves.blank_first >= 1 && run.curves.blank_last >= 1;
}

void close_task_input(RunContext& run) {
  run.task_reader.reset();
  run.task_input.reset();
}

std::string header_record(const RunContext& run, bool junction_method) {
  const bool ph = run.mode == model::MeasurementMode::ph;
  std::string header = format_text("Vm", 3) + format_text("p[H]", 16);
  header += ph ? format_text("pHm", 7) + format_text("pHc,Nernstian", 23)
               : format_text("Em", 6) + format_text("Ec,Nernstian", 23);
  if (!junction_method) return header + " (from interpolation)";
  return header + (ph ? " (from JH^p & JOH^p)" : " (from JH & JOH)");
}

// Reads and converts the readings; false after a faulty one.
bool convert_readings(RunContext& run, std::ostream& modified_input, std::ostream& ph_values) {
  const model::ParameterTable& p = run.parameters;
  const double e0 = p.value(model::slot::E0);
  const double s = p.value(model::slot::slope);
  const double jh = p.value(model::slot::JH);
  const double joh = p.value(model::slot::JOH);
  const bool junction_method = p.flag(model::slot::JH) + p.flag(model::slot::JOH) > 0;

  ph_values << header_record(run, junction_method) << '\n';
  while (true) {
    double v = 0.0;
    double e = 0.0;
    const textio::ReadStatus status = run.task_reader->read({&v, &e});
    if (status == textio::ReadStatus::end_of_input) break;
    if (status == textio::ReadStatus::bad_value) {
      run.messages.write({"Incorrect syntax for an experimental value."});
      return false;
    }
    modified_input << format_exponent(v, 11, 5) << format_exponent(e, 13, 5) << '\n';

    double unused = 0.0;
    const double ph = model::ph_from_potential(e, run.model.kw, e0, s, 0.0, 1.0, 0.0, 1.0, unused);
    double nernstian = 0.0;
    model::ph_from_potential(e, run.model.kw, e0, s, jh, 1.0, joh, 1.0, nernstian);

    ph_values << format_exponent(v, 10, 4) << format_fixed(ph, 10, 4) << format_exponent(e, 13, 5);
    if (junction_method) {
      ph_values << format_exponent(nernstian, 13, 5);
    } else if (const std::optional<double> corrected = interpolate_on_blank_curve(run, e)) {
      ph_values << format_exponent(*corrected, 13, 5);
    } else {
      ph_values << format_text("Outside of calibrated range.", 30);
    }
    ph_values << '\n';
  }
  return true;
}

}  // namespace

bool write_ph_values(RunContext& run, std::ostringstream& modified_input) {
  const TaskFiles& files = run.files;
  bool ok = true;
  if (converts_sample_readings(run)) {
    modified_input << format_text("-1000.0 /", 9) << '\n';
    run.model.kw = std::pow(10.0, -run.parameters.value(model::slot::pKw));
    std::ostringstream ph_values;
    // A faulty reading has its own message; both files keep what came before it.
    ok = convert_readings(run, modified_input, ph_values);
    ok = write_result_file(run, files.ph_values_name, ph_values.str()) && ok;
  }
  ok = write_result_file(run, files.modified_input_name, modified_input.str()) && ok;
  close_task_input(run);
  return ok;
}

}  // namespace quorim::run
