// The 70 numbered parameter slots of a task: the regression's parameter
// vector BETA (values) and IFIXB (fit flags).  Slots are numbered from 1:
//   1 pKw, 2 E0, 3 ln10RTzF, 4 JH, 5 x_JH, 6 JOH, 7 y_JOH, 8-17 RESERVED,
//   18 C_base, 19 C_CO3, 20 lgB1_CO3, 21 lgB2_CO3, 22-30 lgB1_A..lgB9_A,
//   and for curve k = 1..10: 27+4k V0_ck, 28+4k +TH0_ck, 29+4k TA0_ck,
//   30+4k Shft_ck.
// Values and flags are kept as the contiguous arrays that the regression
// library reads and writes in place.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/capacities.h"

namespace quorim::model {

enum class MeasurementMode { mv, ph };

namespace slot {
inline constexpr int pKw = 1;
inline constexpr int E0 = 2;
inline constexpr int slope = 3;
inline constexpr int JH = 4;
inline constexpr int x_JH = 5;
inline constexpr int JOH = 6;
inline constexpr int y_JOH = 7;
inline constexpr int C_base = 18;
inline constexpr int C_CO3 = 19;
inline constexpr int lgB1_CO3 = 20;
inline constexpr int lgB2_CO3 = 21;
constexpr int acid(int j) { return 21 + j; }  // lgBj_A, j = 1..9
constexpr int V0(int k) { return 27 + 4 * k; }
constexpr int TH0(int k) { return 28 + 4 * k; }
constexpr int TA0(int k) { return 29 + 4 * k; }
constexpr int Shft(int k) { return 30 + 4 * k; }
}  // namespace slot

class ParameterTable {
 public:
  ParameterTable();  // mV-mode names, all values and flags 0

  // k = 1..70.
  double& value(int k) { return values_[k - 1]; }
  double value(int k) const { return values_[k - 1]; }
  std::int32_t& flag(int k) { return flags_[k - 1]; }
  std::int32_t flag(int k) const { return flags_[k - 1]; }
  // The 8-character name, right-justified ("     pKw").
  const std::string& name(int k) const { return names_[k - 1]; }

  // Names of slots 2, 3, 4 and 6 follow the mode ("      Id", "       m",
  // "    JH^p", "   JOH^p" in pH mode); all other names never change.
  void set_mode_names(MeasurementMode mode);

  double* values() { return values_.data(); }
  const double* values() const { return values_.data(); }
  std::int32_t* flags() { return flags_.data(); }
  const std::int32_t* flags() const { return flags_.data(); }

 private:
  std::array<double, kParameterCount> values_{};
  std::array<std::int32_t, kParameterCount> flags_{};
  std::array<std::string, kParameterCount> names_;
};

}  // namespace quorim::model
