#include "run/task_input.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace quorim::run {

namespace {

using textio::ReadStatus;

// The line read into this slot is no datum: at most 9,999 data are kept.
constexpr std::int32_t kCapacitySlot = 10000;
// A data line whose volume is at or below this ends the curve.
constexpr double kTerminatorLimit = -1e-10;
// Data with a smaller weight factor are omitted from the start.
constexpr double kFittedWeight = 1e-5;
// A curve whose initial acid concentration is below this holds no weak acid.
constexpr double kNoAcidLimit = 1e-10;
// The terminator value when the end of the input or the capacity ended the curves.
constexpr double kEndOfInputTerminator = -10.0;

// An uncertainty so small that its weight 1/s^2 overflows (below about
// 1e-154) would give its data weights that are not numbers.
bool weight_overflows(double uncertainty) {
  return uncertainty > 0.0 && !std::isfinite(1.0 / (uncertainty * uncertainty));
}

// What follows the curve that a terminator of this volume ended.
bool starts_next_curve(double terminator) { return terminator > -9.9 && terminator < -0.99; }
bool starts_sample_readings(double terminator) { return terminator < -999.0; }

// The relative step of the forward differences, 1e-9 as 0.1 to the ninth power.
double relative_derivative_step() {
  double step = 1.0;
  for (int k = 0; k < 9; ++k) step *= 0.1;
  return step;
}

class TaskInputReader {
 public:
  explicit TaskInputReader(RunContext& run)
      : run_(run),
        in_(*run.task_reader),
        data_(run.data),
        curves_(run.curves),
        par_(run.parameters),
        model_(run.model) {}

  bool read() {
    data_.s_e = 0.1;
    run_.controls.ndigit = 14;
    model_.fd_step = relative_derivative_step();

    if (in_.read({&data_.s_e}) != ReadStatus::ok || weight_overflows(data_.s_e)) {
      run_.messages.write({"Incorrect syntax for the uncertainty of pHm", " or Em."});
      return false;
    }
    if (data_.s_e <= 0.0) {
      run_.messages.write({"The uncertainty of Em or pHm must be larger", " than 0."});
      return false;
    }

    data_.s_v_abs = 0.001;
    data_.s_v_rel = 0.001;
    if (in_.read({&data_.s_v_abs, &data_.s_v_rel}) != ReadStatus::ok ||
        weight_overflows(data_.s_v_abs) || weight_overflows(data_.s_v_rel)) {
      run_.messages.write({"Incorrect syntax for the uncertainty of V."});
      return false;
    }
    if (data_.s_v_abs <= 0.0 && data_.s_v_rel <= 0.0) {
      run_.messages.write({"The uncertainty of V must be larger than 0."});
      return false;
    }

    if (!read_global_parameters() || !read_acid_constants()) return false;

    start_curves();
    for (;;) {
      if (curves_.n_curves == kCurveCapacity) {
        run_.messages.write({"Too many curves!"});
        return false;
      }
      ++curves_.n_curves;
      if (!read_curve_block(curves_.n_curves)) return false;
      if (!starts_next_curve(data_.terminator_value)) return true;
    }
  }

 private:
  bool read_parameter(int k) {
    if (in_.read({&par_.value(k), &par_.flag(k)}) == ReadStatus::ok) return true;
    run_.messages.write({"Incorrect syntax in the line of parameter ", par_.name(k), "."});
    return false;
  }

  // The slots of the task as a whole, in slot order.  The junction exponents
  // are 1 (linear terms) and are not read; the reserved slots stay 0.
  bool read_global_parameters() {
    for (int k = 1; k <= model::kParameterCount; ++k) {
      par_.value(k) = 0.0;
      par_.flag(k) = 0;
    }
    for (int k = 1; k <= model::kParameterCount; ++k) {
      const model::SlotRow& row = model::slot_row(k);
      if (!model::task_wide(row)) continue;
      if (row.kind == model::SlotKind::junction_exponent) par_.value(k) = 1.0;
      if (row.read_from_input && !read_parameter(k)) return false;
    }
    return true;
  }

  // The number of protonation constants and their values.  The slots beyond
  // them fall by 10 per step, so that they stay far below the last constant.
  bool read_acid_constants() {
    model_.n_acid = 0;
    if (in_.read({&model_.n_acid}) != ReadStatus::ok) {
      run_.messages.write({"Incorrect syntax for the number of the", " protonation steps."});
      return false;
    }
    if (model_.n_acid < 0 || model_.n_acid > model::kAcidCapacity) {
      run_.messages.write({"The number of the protonation steps must be", " between 0 and ",
                           std::int64_t{model::kAcidCapacity}, "."});
      return false;
    }
    for (int j = 1; j <= model_.n_acid; ++j) {
      if (!read_parameter(model::slot::acid(j))) return false;
    }
    for (int k = model::slot::acid(model_.n_acid + 1); k <= model::slot::acid(model::kAcidCapacity);
         ++k) {
      par_.value(k) = par_.value(k - 1) - 10.0;
    }
    return true;
  }

  void start_curves() {
    curves_.n_curves = 0;
    data_.n_data = 0;
    curves_.blank_first = -1;
    curves_.blank_last = -1;
    for (int c = 0; c < kCurveCapacity; ++c) {
      model_.nh[c] = 0.0;
      curves_.curve_last[c] = 0;
      curves_.skip_start[c] = 0;
      curves_.skip_end[c] = 0;
    }
    ranges_set_ = false;
    blank_curve_ = 0;
  }

  bool read_curve_block(int c) {
    if (in_.read({&model_.nh[c - 1]}) != ReadStatus::ok) {
      run_.messages.write(
          {"Incorrect syntax for the H:A ratio of", " curve ", std::int64_t{c}, "."});
      return false;
    }
    for (int k :
         {model::slot::V0(c), model::slot::TH0(c), model::slot::TA0(c), model::slot::Shft(c)}) {
      if (!read_parameter(k)) return false;
    }
    if (blank_curve_ == 0 && par_.value(model::slot::TA0(c)) < kNoAcidLimit) {
      blank_curve_ = c;
      curves_.blank_first = data_.n_data + 1;
    }

    if (!read_data_lines(c)) return false;

    curves_.curve_last[c - 1] = data_.n_data;
    if (blank_curve_ == c) curves_.blank_last = data_.n_data;
    sort_curve(c);
    count_omitted(c);
    return true;
  }

  // Reads data lines into the slot after the last datum until a terminator,
  // the end of the input or the capacity ends the curve.
  bool read_data_lines(int c) {
    for (;;) {
      const std::int32_t i = data_.n_data + 1;
      const int x = i - 1;
      data_.vm[x] = -1.0;
      data_.em[x] = -1.0;
      double w = 1.0;
      run_.curve_of[x] = c;
      const ReadStatus status = in_.read({&data_.vm[x], &data_.em[x], &w});
      if (status == ReadStatus::bad_value) {
        run_.messages.write({"Incorrect syntax in the line of", std::int64_t{i}, ". datum."});
        return false;
      }
      const double vm = data_.vm[x];
      const double em = data_.em[x];
      if (vm < 0.0) w = 1.0;
      if (w <= 0.0) continue;  // a dropped line: its slot takes the next line

      data_.input_position[x] = i;
      data_.datum_flag[x] = w >= kFittedWeight ? '1' : '0';
      widen_ranges(vm, em);
      set_weights(x, vm, w);

      if (i == kCapacitySlot) {
        data_.terminator_value = kEndOfInputTerminator;
        if (status == ReadStatus::ok && !ends_without_followers(vm)) {
          run_.messages.write({"Only the first", std::int64_t{kCapacitySlot - 1},
                               " data were read; the rest of the task input was ignored."});
        }
        return true;
      }
      if (status == ReadStatus::end_of_input) {
        data_.terminator_value = kEndOfInputTerminator;
        return true;
      }
      if (vm <= kTerminatorLimit) {
        data_.terminator_value = vm;
        return true;
      }
      data_.n_data = i;
    }
  }

  // A terminator after which the task input holds nothing the reader or the
  // sample readings would take.
  static bool ends_without_followers(double vm) {
    return vm <= kTerminatorLimit && !starts_next_curve(vm) && !starts_sample_readings(vm);
  }

  // Terminators keep out of every range but vm_max once the ranges are set.
  void widen_ranges(double vm, double em) {
    if (!ranges_set_) {
      data_.vm_min = data_.vm_max = vm;
      data_.em_min = data_.em_max = em;
      ranges_set_ = true;
      return;
    }
    if (vm > data_.vm_max) data_.vm_max = vm;
    if (vm >= 0.0) {
      if (vm < data_.vm_min) data_.vm_min = vm;
      if (em < data_.em_min) data_.em_min = em;
      if (em > data_.em_max) data_.em_max = em;
    }
  }

  void set_weights(int x, double vm, double w) {
    const double relative = data_.s_v_rel * std::abs(vm);
    const double s_v = data_.s_v_abs > relative ? data_.s_v_abs : relative;
    data_.wd[x] = s_v != 0.0 ? w / (s_v * s_v) : 0.0;
    data_.we[x] = w / (data_.s_e * data_.s_e);
    data_.ifixx[x] = data_.wd[x] == 0.0 ? 0 : 1;
  }

  void swap_data(int a, int b) {
    std::swap(data_.vm[a], data_.vm[b]);
    std::swap(data_.em[a], data_.em[b]);
    std::swap(data_.ifixx[a], data_.ifixx[b]);
    std::swap(data_.wd[a], data_.wd[b]);
    std::swap(data_.we[a], data_.we[b]);
    std::swap(data_.datum_flag[a], data_.datum_flag[b]);
    std::swap(data_.input_position[a], data_.input_position[b]);
  }

  // Stable exchange sort by ascending volume: equal volumes keep input order.
  void sort_curve(int c) {
    const int first = curves_.first_datum(c);
    const int last = curves_.last_datum(c);
    for (int j = last - 1; j >= first; --j) {
      for (int k = j; k <= last - 1; ++k) {
        if (data_.vm[k - 1] > data_.vm[k]) swap_data(k - 1, k);
      }
    }
  }

  // Consecutive omitted data at either end of the curve.
  void count_omitted(int c) {
    const int first = curves_.first_datum(c);
    const int last = curves_.last_datum(c);
    std::int32_t at_start = 0;
    while (first + at_start <= last && data_.datum_flag[first + at_start - 1] == '0') ++at_start;
    std::int32_t at_end = 0;
    while (last - at_end >= first && data_.datum_flag[last - at_end - 1] == '0') ++at_end;
    curves_.skip_start[c - 1] = at_start;
    curves_.skip_end[c - 1] = at_end;
  }

  RunContext& run_;
  textio::FreeFormReader& in_;
  TitrationData& data_;
  CurveTable& curves_;
  model::ParameterTable& par_;
  model::ModelState& model_;
  bool ranges_set_ = false;
  int blank_curve_ = 0;
};

}  // namespace

bool read_task_input(RunContext& run) { return TaskInputReader(run).read(); }

bool converts_sample_readings(const RunContext& run) {
  return run.first_pass && run.task_reader != nullptr &&
         starts_sample_readings(run.data.terminator_value) && run.curves.blank_first >= 1 &&
         run.curves.blank_last >= 1;
}

bool read_sample_readings(RunContext& run, const std::function<void(const SampleReading&)>& take) {
  for (;;) {
    SampleReading reading;
    const ReadStatus status = run.task_reader->read({&reading.volume, &reading.value});
    if (status == ReadStatus::end_of_input) return true;
    if (status == ReadStatus::bad_value) {
      run.messages.write({"Incorrect syntax for an experimental value."});
      return false;
    }
    take(reading);
  }
}

void close_task_input(RunContext& run) {
  run.task_reader.reset();
  run.task_input.reset();
}

bool detect_measurement_mode(RunContext& run) {
  const TitrationData& data = run.data;
  run.mode = std::abs(data.em_max - data.em_min) <= 30.0 ? model::MeasurementMode::ph
                                                         : model::MeasurementMode::mv;
  run.parameters.set_mode_names(run.mode);

  const std::int32_t n_curves = run.curves.n_curves;
  std::int32_t fitted_shifts = run.parameters.flag(model::slot::E0) > 0 ? 1 : 0;
  for (int c = 1; c <= n_curves; ++c) {
    if (run.parameters.flag(model::slot::Shft(c)) > 0) ++fitted_shifts;
  }
  if (fitted_shifts > n_curves) {
    const std::string_view name = run.parameters.name(model::slot::E0);
    run.messages.write({"The ", name.substr(name.size() - 2), " and all the shift",
                        " parameters cannot be fitted together!"});
    return false;
  }
  return true;
}

}  // namespace quorim::run
