// Automatic axis scaling: axis ends, first label and label step chosen from
// the smallest and largest value to be shown.
#pragma once

namespace quorim::kit {

struct AxisScale {
  double low = 0.0;
  double high = 1.0;
  double first_label = 0.0;
  double step = 1.0;
  bool widened = false;  // the values were all equal: the range was widened by 1 each side
};

// Ends are multiples of a step of 1, 2, 2.5 or 5 times a power of ten that
// enclose [min(a, b), max(a, b)] in at most `max_intervals` label intervals;
// of such steps the one whose ends enclose the values most closely, the
// smaller one on a tie.  Steps whose multiples need more than `max_decimals`
// decimals are passed over.  The first label is the lower end.  Values
// that are not finite give the axis 0 to 1.
AxisScale auto_scale(double a, double b, int max_intervals, int max_decimals = 9);

// Decimals that show every multiple of `step` exactly (0 to 9).
int decimals_for_step(double step);

}  // namespace quorim::kit
