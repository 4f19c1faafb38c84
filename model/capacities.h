// Fixed capacities of a task.
#pragma once

namespace quorim::model {

inline constexpr int kParameterCount = 70;    // slots of the parameter vector
inline constexpr int kDatumCapacity = 10001;  // per-datum arrays (9,999 data kept)
inline constexpr int kCurveCapacity = 10;
inline constexpr int kAcidCapacity = 9;  // protonation constants of the weak acid

}  // namespace quorim::model
