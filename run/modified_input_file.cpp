// "TASKNAME.cin": the task input rebuilt from the current state of the run,
// so that work can go on from the accepted estimates, flags and skips.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "model/parameter_table.h"
#include "run/result_file_io.h"
#include "run/result_files.h"
#include "run/task_input.h"
#include "textio/fixed_format.h"

namespace quorim::run {
namespace {

using textio::format_exponent;
using textio::format_integer;
using textio::format_text;

// "parameter " followed by the slot number in two columns.
std::string parameter_tag(int slot) { return "parameter " + format_integer(slot, 2); }

// The fit flag in its I2 field.  A flag that fills the field (negative, or
// of two digits or more) would run into the value before it: it is written
// whole after one blank, so that it reads back as itself.
std::string flag_field(std::int32_t flag) {
  if (flag >= 0 && flag <= 9) return format_integer(flag, 2);
  std::string field(1, ' ');
  field.append(std::to_string(flag));
  return field;
}

// Value, fit flag and the comment start shared by every parameter record.
// An estimate that is not finite would make the file unreadable as a task
// input: the value the fit started from stands in its place (after a refit
// from such an estimate, the start of the fit before it).
std::string parameter_head(const RunContext& run, int slot) {
  const model::ParameterTable& parameters = run.parameters;
  const double value = std::isfinite(parameters.value(slot)) ? parameters.value(slot)
                                                             : run.last_finite_start[slot - 1];
  return format_exponent(value, 12, 5) + flag_field(parameters.flag(slot)) + format_text("/ ", 4);
}

struct GlobalParameterRecord {
  int slot;
  const char* mv_label;
  const char* ph_label;
  int mv_width;  // width of the closing "parameter nn" field
  int ph_width;
};

// Slot 2 takes its label from its name, which follows the mode.
constexpr GlobalParameterRecord kGlobalRecords[] = {
    {model::slot::pKw, "pKw", "pKw", 52, 52},
    {model::slot::E0, nullptr, nullptr, 53, 53},
    {model::slot::slope, "m(=ln(10)RT/(zF))", "m(=-1)", 38, 49},
    {model::slot::JH, "JH", "JH^p", 53, 51},
    {model::slot::JOH, "JOH", "JOH^p", 52, 50},
    {model::slot::C_base, "c0 in mol/dm3 for the base solution",
     "c0 in mol/dm3 for the base solution", 20, 20},
    {model::slot::C_CO3, "c(CO32-) in mol/dm3 for the impuritites",
     "c(CO32-) in mol/dm3 for the impuritites", 16, 16},
    {model::slot::lgB1_CO3, "log beta_1 for CO32-", "log beta_1 for CO32-", 35, 35},
    {model::slot::lgB2_CO3, "log beta_2 for CO32-", "log beta_2 for CO32-", 35, 35},
};

struct CurveParameterRecord {
  int (*slot)(int);
  const char* label;
  int width;
};

constexpr CurveParameterRecord kCurveRecords[] = {
    {model::slot::V0, "V0 in cm3 for curve", 32},
    {model::slot::TH0, "+T(H)0 in mol/dm3 for curve", 24},
    {model::slot::TA0, "T(A)0 in mol/dm3 for curve", 25},
    {model::slot::Shft, "shift in the measured E/pH for curve", 15},
};

// Whether the records stand, in slot order, for exactly those slots that
// the task input reads among the slots that `belongs` picks.
template <class Record, std::size_t N, class Belongs, class SlotOf>
constexpr bool follow_slot_table(const Record (&records)[N], Belongs belongs, SlotOf slot_of) {
  std::size_t at = 0;
  for (int k = 1; k <= model::kParameterCount; ++k) {
    const model::SlotRow& row = model::slot_row(k);
    if (!belongs(row) || !row.read_from_input) continue;
    if (at == N || slot_of(records[at]) != k) return false;
    ++at;
  }
  return at == N;
}
static_assert(follow_slot_table(kGlobalRecords, model::task_wide,
                                [](const GlobalParameterRecord& r) { return r.slot; }));
static_assert(follow_slot_table(
    kCurveRecords, [](const model::SlotRow& row) { return row.curve == 1; },
    [](const CurveParameterRecord& r) { return r.slot(1); }));

void write_data_in_input_order(const RunContext& run, int c, std::ostream& out) {
  const TitrationData& data = run.data;
  const std::int32_t first = run.curves.first_datum(c);
  const std::int32_t last = run.curves.last_datum(c);
  // The data of the curve by their position in the task input; data of equal
  // position keep their stored order.
  std::vector<std::int32_t> order;
  for (std::int32_t i = first; i <= last; ++i) {
    const std::int32_t position = data.input_position[i - 1];
    if (position >= first && position <= last) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&data](std::int32_t a, std::int32_t b) {
    return data.input_position[a - 1] < data.input_position[b - 1];
  });
  const double variance = data.s_e * data.s_e;
  for (const std::int32_t i : order) {
    out << format_exponent(data.vm[i - 1], 11, 5) << format_exponent(data.em[i - 1], 13, 5)
        << format_exponent(variance * data.we[i - 1], 9, 1) << '\n';
  }
}

// Records 1 to 6: uncertainties, parameters, and the curves with their data.
void write_task_records(const RunContext& run, std::ostream& out) {
  const bool ph = run.mode == model::MeasurementMode::ph;
  const TitrationData& data = run.data;
  const model::ParameterTable& parameters = run.parameters;

  out << format_exponent(data.s_e, 9, 3) << format_text("/ ", 9)
      << (ph ? "uncertainty of pHm" : "uncertainty of Em") << '\n';
  out << format_exponent(data.s_v_abs, 7, 1) << format_exponent(data.s_v_rel, 8, 1)
      << format_text("/ ", 3) << "uncertainty of Vm" << '\n';

  for (const GlobalParameterRecord& record : kGlobalRecords) {
    const std::string label = record.mv_label == nullptr ? parameters.name(record.slot).substr(6)
                              : ph                       ? record.ph_label
                                                         : record.mv_label;
    out << parameter_head(run, record.slot) << label
        << format_text(parameter_tag(record.slot), ph ? record.ph_width : record.mv_width) << '\n';
  }

  const std::int32_t n_acid = run.model.n_acid;
  out << format_integer(n_acid, 2) << format_text("/ ", 16)
      << "number of given formation constants (<=9)" << '\n';
  for (int j = 1; j <= n_acid; ++j) {
    const int slot = model::slot::acid(j);
    out << parameter_head(run, slot) << "log beta_" << format_integer(j, 1) << " for the weak acid"
        << format_text("parameter ", 25) << format_integer(slot, 2) << '\n';
  }

  const std::int32_t n_curves = run.curves.n_curves;
  for (int c = 1; c <= n_curves; ++c) {
    out << format_exponent(run.model.nh[c - 1], 12, 5) << format_text("/ ", 6)
        << "H:A ratio in the weighted material (or 0) for curve" << format_integer(c, 3) << '\n';
    for (const CurveParameterRecord& record : kCurveRecords) {
      const int slot = record.slot(c);
      out << parameter_head(run, slot) << record.label << format_integer(c, 2)
          << format_text("parameter ", record.width) << format_integer(slot, 2) << '\n';
    }
    write_data_in_input_order(run, c, out);
    if (c < n_curves) out << "-1.0 /" << '\n';
  }
}

}  // namespace

SampleReadingCopies::SampleReadingCopies(std::ostream& out) : out_(out) {
  out_ << format_text("-1000.0 /", 9) << '\n';
}

void SampleReadingCopies::write(const SampleReading& reading) {
  out_ << format_exponent(reading.volume, 11, 5) << format_exponent(reading.value, 13, 5) << '\n';
}

bool write_modified_input(RunContext& run,
                          const std::function<void(SampleReadingCopies&)>& copy_readings) {
  return write_result_file(run, run.files.modified_input_name, [&](std::ostream& out) {
    write_task_records(run, out);
    if (!copy_readings) return;
    SampleReadingCopies copies(out);
    copy_readings(copies);
  });
}

}  // namespace quorim::run
