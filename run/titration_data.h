// The data of a task as the task-input reader stores them.
//
// Per-datum arrays hold datum i (1-based, over all curves, each curve sorted
// by ascending volume) at index i - 1: the layout that the regression library
// reads with leading dimension 10001.
#pragma once

#include <array>
#include <cstdint>

#include "model/capacities.h"

namespace quorim::run {

using model::kCurveCapacity;
using model::kDatumCapacity;

struct TitrationData {
  std::array<double, kDatumCapacity> vm{};           // added titrant volume, cm3
  std::array<double, kDatumCapacity> em{};           // potential (mV) or pH reading
  std::array<double, kDatumCapacity> we{};           // weight of the measured value, w / s_e^2
  std::array<double, kDatumCapacity> wd{};           // weight of the volume, w / sV^2 or 0
  std::array<std::int32_t, kDatumCapacity> ifixx{};  // 0: the volume is exact
  std::array<char, kDatumCapacity> datum_flag{};     // '1' fitted, '0' omitted
  std::array<std::int32_t, kDatumCapacity> input_position{};
  std::array<double, kDatumCapacity> ec0{};  // model value at the initial parameters
  // False when the model rejected the initial parameters of the pass: ec0
  // then holds none of its values.
  bool ec0_given = false;

  std::int32_t n_data = 0;
  double s_e = 0.1;
  double s_v_abs = 0.001;
  double s_v_rel = 0.001;
  double vm_min = 0.0;
  double vm_max = 0.0;
  double em_min = 0.0;
  double em_max = 0.0;
  double terminator_value = -10.0;
};

struct CurveTable {
  std::int32_t n_curves = 0;
  // Curve c (1-based) at c - 1.  Curve c holds the data
  // curve_last(c-1)+1 .. curve_last(c), with curve_last(0) = 0.
  std::array<std::int32_t, kCurveCapacity> curve_last{};
  std::array<std::int32_t, kCurveCapacity> skip_start{};
  std::array<std::int32_t, kCurveCapacity> skip_end{};
  std::int32_t blank_first = -1;
  std::int32_t blank_last = -1;

  // First and last datum (1-based) of curve c; first > last when empty.
  std::int32_t first_datum(int c) const { return c == 1 ? 1 : curve_last[c - 2] + 1; }
  std::int32_t last_datum(int c) const { return curve_last[c - 1]; }
};

}  // namespace quorim::run
