#include "kit/plot/axis_scale.h"

#include <algorithm>
#include <cmath>

namespace quorim::kit {

AxisScale auto_scale(double a, double b, int max_intervals, int max_decimals) {
  AxisScale scale;
  double lo = std::min(a, b);
  double hi = std::max(a, b);
  if (lo == hi) {
    lo -= 1.0;
    hi += 1.0;
    scale.widened = true;
  }
  max_intervals = std::max(max_intervals, 1);
  const double span = hi - lo;
  if (!std::isfinite(span)) return AxisScale{};
  // Of the steps that need at most `max_intervals` intervals, the one whose
  // ends lie closest around the values; on a tie the smaller step.
  const int smallest = static_cast<int>(std::floor(std::log10(span / max_intervals))) - 1;
  constexpr double kMantissas[] = {1.0, 2.0, 2.5, 5.0};
  bool found = false;
  // Steps of few decimals may need larger powers than the four above the smallest.
  for (int exponent = smallest; exponent <= smallest + 3 || (!found && exponent <= smallest + 40);
       ++exponent) {
    for (double mantissa : kMantissas) {
      const double step = mantissa * std::pow(10.0, exponent);
      if (decimals_for_step(step) > max_decimals) continue;
      // A value within a millionth of a step of a multiple counts as on it.
      const double k_low = std::floor(lo / step + 1e-6);
      const double k_high = std::ceil(hi / step - 1e-6);
      if (k_high - k_low > max_intervals) continue;
      const double covered = (k_high - k_low) * step;
      if (found && covered >= (scale.high - scale.low) * (1.0 - 1e-9)) continue;
      found = true;
      scale.low = k_low * step;
      scale.high = k_high * step;
      scale.first_label = scale.low;
      scale.step = step;
    }
  }
  return scale;
}

int decimals_for_step(double step) {
  step = std::fabs(step);
  for (int d = 0; d < 9; ++d) {
    const double scaled = step * std::pow(10.0, d);
    if (std::fabs(scaled - std::round(scaled)) <= 1e-6 * std::max(1.0, scaled)) return d;
  }
  return 9;
}

}  // namespace quorim::kit
