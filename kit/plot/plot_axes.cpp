// Axis systems, curves and symbols in axis coordinates.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "kit/page/colours.h"
#include "kit/page/symbols.h"
#include "kit/plot/axis_scale.h"
#include "kit/plot/plot.h"
#include "kit/support/decimal_text.h"
#include "kit/support/keywords.h"

namespace quorim::kit {
namespace {

// Records which axes a setting applies to; both flags are true for "XY" and "YX".
struct AxesChoice {
  bool x = false, y = false;
};

// Matches the text after normalised_keyword against the four accepted spellings. Any other text
// gives no value, and every caller then warns and keeps its setting.
std::optional<AxesChoice> axes_of(std::string_view text) {
  const std::string key = normalised_keyword(text);
  if (key == "X") return AxesChoice{true, false};
  if (key == "Y") return AxesChoice{false, true};
  if (key == "XY" || key == "YX") return AxesChoice{true, true};
  return std::nullopt;
}

constexpr double kCurveWidthPerThickness = 3.0;
// Caps the labels that label_values returns, and bounds the minor-tick index in draw_axis to
// -1000..1000.
constexpr int kMaxLabels = 1000;

// Label values first, first + step, ... inside [low, high] (either order).
std::vector<double> label_values(double low, double high, double first, double step) {
  std::vector<double> values;
  const double lo = std::min(low, high), hi = std::max(low, high);
  // The tolerance is relative to the step, so a value that float drift puts just past an end still
  // counts as inside. A value this close to zero is stored as exactly 0.0.
  const double tolerance = 1e-6 * std::fabs(step);
  for (int k = 0; k < kMaxLabels; ++k) {
    const double v = first + k * step;
    if (v > hi + tolerance || v < lo - tolerance) {
      // Past the far end in the step's direction the loop stops. A value short of the near end is
      // only skipped, so a first label before the axis still reaches the labels inside it.
      // Example: low 0, high 10, first -4, step 3 gives -4 and -1 skipped, 2, 5 and 8 kept, and 11
      // stops the loop.
      if ((step > 0 && v > hi) || (step < 0 && v < lo)) break;
      continue;
    }
    values.push_back(std::fabs(v) < tolerance ? 0.0 : v);
  }
  return values;
}

std::string label_text(double value, int decimals) {
  std::string out = fixed_decimal(value, decimals);
  // With 0 decimals the label ends in a point, so labdig(0) prints 3 as "3.". The automatic choice
  // passes -1 instead, which label_decimals makes from 0.
  if (decimals == 0) out += '.';
  // Drops the sign of a label that rounds to zero. Any text made only of '-', '0' and '.' after a
  // leading "-0." qualifies, so -0.001 with 2 decimals prints "0.00", not "-0.00".
  if (out == "-0" || out == "-0." ||
      (out.rfind("-0.", 0) == 0 && out.find_first_not_of("-0.") == std::string::npos)) {
    out.erase(0, 1);  // no negative zero
  }
  return out;
}

// Labels keep at least this many character heights apart.
constexpr double kLabelGap = 0.5;

}  // namespace

// A labdig setting wins. Otherwise the decimals come from decimals_for_step for this step.
int Plot::label_decimals(const AxisSettings& s, double step) {
  // Without a number of decimals: those that the step needs, and no point
  // for whole numbers.
  int decimals = s.decimals.value_or(decimals_for_step(step));
  // An automatic whole-number step becomes -1, whole numbers without a point. An explicit
  // labdig(0) stays 0 and keeps its point.
  if (!s.decimals && decimals == 0) decimals = -1;
  return decimals;
}

// x labels sit exactly at their value. y labels are clamped half a text height inside the axis
// ends. Example: start 400, length 1400, height 36 keeps labels between 418 and 1782. If the axis
// is shorter than one text height, lo exceeds hi and the label is left unclamped.
double Plot::label_position(bool x_axis, const Axis& axis, double value) const {
  const double p = axis.to_page(value);
  if (x_axis) return p;
  // A y label stays within the axis, so that it meets no label of an axis
  // system above or below.
  const double half = draw_.text_height / 2.0;
  const double lo = std::min(axis.start, axis.start + axis.length) + half;
  const double hi = std::max(axis.start, axis.start + axis.length) - half;
  return lo <= hi ? std::clamp(p, lo, hi) : p;
}

// Reports whether all labels of this scale leave at least kLabelGap text heights between
// neighbours along the axis. An x label spans its measured width and a y label spans its height.
// set_up_axis uses this to pick the finest step that fits. With labels off, any step passes.
bool Plot::labels_keep_apart(bool x_axis, const Axis& axis, const AxisSettings& s) {
  if (!s.labels) return true;
  const double h = draw_.text_height;
  const int decimals = label_decimals(s, axis.step);
  std::vector<std::pair<double, double>> spans;  // along the axis
  for (double v : label_values(axis.low, axis.high, axis.first, axis.step)) {
    const double p = label_position(x_axis, axis, v);
    const double half = x_axis ? text_width(label_text(v, decimals), h) / 2.0 : h / 2.0;
    spans.emplace_back(p - half, p + half);
  }
  // Sorting puts the spans in page order, so the adjacent test also works when the positions fall
  // along the axis.
  std::sort(spans.begin(), spans.end());
  for (std::size_t k = 1; k < spans.size(); ++k) {
    if (spans[k].first - spans[k - 1].second < kLabelGap * h) return false;
  }
  return true;
}

// Not checked; axis_y is the lower left corner and passes through to_page_y only when the axis
// system is drawn.
void Plot::axspos(int x, int y) {
  draw_.axis_x = x;
  draw_.axis_y = y;
}

void Plot::axslen(int width, int height) {
  if (width < 1 || height < 1) {
    warn("axslen", "axis length below 1; the lengths stay");
    return;
  }
  draw_.axis_width = width;
  draw_.axis_height = height;
}

// With two axes, only the axes on the label side are drawn; draw_axis then skips the mirrored line
// and ticks on the far side.
void Plot::ax2grf() { draw_.two_axes = true; }

void Plot::frame(int thickness) {
  if (thickness < 0) {
    warn("frame", "negative thickness; the frame stays");
    return;
  }
  draw_.frame = thickness;
}

void Plot::ticpos(std::string_view position, std::string_view axes) {
  const std::string key = normalised_keyword(position);
  const auto choice = axes_of(axes);
  // The position is checked before the axes, so with both wrong only the position is warned about.
  TickSide side;
  if (key == "LABELS") {
    side = TickSide::labels;
  } else if (key == "REVERS") {
    side = TickSide::reversed;
  } else if (key == "CENTER") {
    side = TickSide::centred;
  } else {
    warn("ticpos", "unknown position \"" + std::string(position) + "\"; the position stays");
    return;
  }
  if (!choice) {
    warn("ticpos", "unknown axes \"" + std::string(axes) + "\"; the position stays");
    return;
  }
  if (choice->x) draw_.x_axis.tick_side = side;
  if (choice->y) draw_.y_axis.tick_side = side;
}

void Plot::ticlen(int major, int minor) {
  if (major < 0 || minor < 0) {
    warn("ticlen", "negative tick length; the lengths stay");
    return;
  }
  draw_.major_tick = major;
  draw_.minor_tick = minor;
}

// The count is the number of minor ticks between two major ticks; 0 draws none.
void Plot::ticks(int count, std::string_view axes) {
  const auto choice = axes_of(axes);
  if (count < 0 || !choice) {
    warn("ticks", "cannot set " + std::to_string(count) + " ticks on \"" + std::string(axes) +
                      "\"; the ticks stay");
    return;
  }
  if (choice->x) draw_.x_axis.minor_ticks = count;
  if (choice->y) draw_.y_axis.minor_ticks = count;
}

void Plot::labels(std::string_view type, std::string_view axes) {
  const std::string key = normalised_keyword(type);
  const auto choice = axes_of(axes);
  if ((key != "NONE" && key != "FLOAT") || !choice) {
    warn("labels", "cannot set labels \"" + std::string(type) + "\" on \"" + std::string(axes) +
                       "\"; the labels stay");
    return;
  }
  if (choice->x) draw_.x_axis.labels = key == "FLOAT";
  if (choice->y) draw_.y_axis.labels = key == "FLOAT";
}

// The accepted range is -1 to 9. A set value also caps the decimals that automatic scaling may use
// in set_up_axis.
void Plot::labdig(int digits, std::string_view axes) {
  const auto choice = axes_of(axes);
  if (digits < -1 || digits > 9 || !choice) {
    warn("labdig", "cannot set " + std::to_string(digits) + " decimals on \"" + std::string(axes) +
                       "\"; the decimals stay");
    return;
  }
  if (choice->x) draw_.x_axis.decimals = digits;
  if (choice->y) draw_.y_axis.decimals = digits;
}

void Plot::name(std::string_view title, std::string_view axes) {
  const auto choice = axes_of(axes);
  if (!choice) {
    warn("name", "unknown axes \"" + std::string(axes) + "\"; the titles stay");
    return;
  }
  if (choice->x) draw_.x_axis.title = std::string(title);
  if (choice->y) draw_.y_axis.title = std::string(title);
}

void Plot::namjus(std::string_view justification, std::string_view axes) {
  const std::string key = normalised_keyword(justification);
  const auto choice = axes_of(axes);
  Justify j;
  if (key == "LEFT") {
    j = Justify::left;
  } else if (key == "CENTER") {
    j = Justify::centre;
  } else if (key == "RIGHT") {
    j = Justify::right;
  } else {
    warn("namjus", "unknown justification \"" + std::string(justification) + "\"; it stays");
    return;
  }
  if (!choice) {
    warn("namjus", "unknown axes \"" + std::string(axes) + "\"; the justification stays");
    return;
  }
  if (choice->x) draw_.x_axis.title_justify = j;
  if (choice->y) draw_.y_axis.title_justify = j;
}

void Plot::axclrs(std::int32_t colour, std::string_view item, std::string_view axes) {
  const std::string key = normalised_keyword(item);
  const auto choice = axes_of(axes);
  // colour_or_warn warns by itself. The number, not the colour, is stored, so draw_axis resolves
  // it later with the reversed mode in force at that time.
  if (!colour_or_warn("axclrs", colour)) return;
  if ((key != "ALL" && key != "LINE" && key != "TICKS" && key != "LABELS" && key != "NAME") ||
      !choice) {
    warn("axclrs", "unknown item \"" + std::string(item) + "\" or axes \"" + std::string(axes) +
                       "\"; the colours stay");
    return;
  }
  // Pointers to the chosen axes only; null stands for an axis not named in the keyword.
  for (AxisSettings* a :
       {choice->x ? &draw_.x_axis : nullptr, choice->y ? &draw_.y_axis : nullptr}) {
    if (a == nullptr) continue;
    if (key == "ALL" || key == "LINE") a->line_colour = colour;
    if (key == "ALL" || key == "TICKS") a->tick_colour = colour;
    if (key == "ALL" || key == "LABELS") a->label_colour = colour;
    if (key == "ALL" || key == "NAME") a->title_colour = colour;
  }
}

void Plot::noline(std::string_view axes) {
  const auto choice = axes_of(axes);
  if (!choice) {
    warn("noline", "unknown axes \"" + std::string(axes) + "\"; the axis lines stay");
    return;
  }
  if (choice->x) draw_.x_axis.line = false;
  if (choice->y) draw_.y_axis.line = false;
}

void Plot::setscl(std::span<const double> values, int count, std::string_view axes) {
  const auto choice = axes_of(axes);
  if (count < 1 || static_cast<std::size_t>(count) > values.size() || !choice) {
    warn("setscl", "cannot scale \"" + std::string(axes) + "\" from " + std::to_string(count) +
                       " values; the scaling stays");
    return;
  }
  // Only the smallest and largest of the first count values are kept. While a scaling is stored,
  // graf ignores its own limits, first label and step for that axis.
  const auto [lo, hi] = std::minmax_element(values.begin(), values.begin() + count);
  if (choice->x) draw_.x_axis.scaling = std::pair{*lo, *hi};
  if (choice->y) draw_.y_axis.scaling = std::pair{*lo, *hi};
}

void Plot::reset(std::string_view setting) {
  const std::string key = normalised_keyword(setting);
  // A default Drawing supplies the minor-tick count to go back to.
  const Drawing fresh;
  // Every reset acts on both axes. An unknown key warns on the first pass and returns before
  // either axis changes.
  for (AxisSettings* a : {&draw_.x_axis, &draw_.y_axis}) {
    if (key == "SETSCL") {
      a->scaling.reset();
    } else if (key == "LABELS") {
      a->labels = true;
    } else if (key == "LABDIG") {
      a->decimals.reset();
    } else if (key == "NOLINE") {
      a->line = true;
    } else if (key == "TICKS") {
      a->minor_ticks = fresh.x_axis.minor_ticks;
    } else {
      warn("reset", "unknown setting \"" + std::string(setting) + "\"; nothing reset");
      return;
    }
  }
}

// Only the warnings about points outside the axis system stop. Outside points are still clipped or
// skipped.
void Plot::nochek() { draw_.check_points = false; }

Plot::Axis Plot::set_up_axis(std::string_view operation, bool x_axis, double low, double high,
                             double first, double step) {
  const AxisSettings& settings = x_axis ? draw_.x_axis : draw_.y_axis;
  const std::string which = x_axis ? "x" : "y";
  Axis axis;
  axis.length = x_axis ? draw_.axis_width : draw_.axis_height;
  // The y axis starts at the page position of the lower left corner given by axspos.
  axis.start = x_axis ? draw_.axis_x : to_page_y(draw_.axis_y);
  if (settings.scaling) {
    const auto [lo, hi] = *settings.scaling;
    if (!std::isfinite(lo) || !std::isfinite(hi)) {
      warn(operation, "values of the " + which + " axis are not finite; the axis runs from 0 to 1");
    }
    // The finest step, of at most one interval per 100 plot units, whose
    // labels keep apart and show their values exactly.
    const int most = std::clamp(static_cast<int>(axis.length / 100), 2, 12);
    // labdig -1 or 0 allows no decimals; without labdig up to 9 are allowed.
    const int max_decimals = settings.decimals ? std::max(*settings.decimals, 0) : 9;
    AxisScale scale;
    // Tries ever fewer intervals and stops at the first scale whose labels keep apart. If none
    // fits, the one-interval scale from the last try is kept.
    for (int intervals = most; intervals >= 1; --intervals) {
      scale = auto_scale(lo, hi, intervals, max_decimals);
      axis.low = scale.low;
      axis.high = scale.high;
      axis.first = scale.first_label;
      axis.step = scale.step;
      if (labels_keep_apart(x_axis, axis, settings)) break;
    }
    // Only the scale finally kept decides whether the widening is reported.
    if (scale.widened) {
      warn(operation, "equal limits of the " + which + " axis; widened by 1 on each side");
    }
    return axis;
  }
  if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(first) ||
      !std::isfinite(step)) {
    warn(operation, "values of the " + which + " axis are not finite; the axis runs from 0 to 1");
    // Non-finite input falls back to an axis from 0 to 1 with labels from 0 in steps of 1.
    low = 0.0, high = 1.0, first = 0.0, step = 1.0;
  }
  if (low == high) {
    warn(operation, "equal limits of the " + which + " axis; widened by 1 on each side");
    // The widening follows the step's direction, so the axis stays consistent with it. Example:
    // low = high = 5 with step -1 becomes low 6, high 4.
    if (step < 0) {
      low += 1.0;
      high -= 1.0;
    } else {
      low -= 1.0;
      high += 1.0;
    }
  }
  if (step == 0.0) {
    warn(operation, "label step 0 on the " + which + " axis; one step over the axis");
    // One label step over the whole axis: limits 0 and 10 give step 10.
    step = high - low;
  }
  // A step whose sign disagrees with high - low would never reach the far end. Example: low 10,
  // high 0, step 2 becomes step -2.
  if ((high - low) * step < 0.0) {
    warn(operation, "label step of the " + which + " axis points away from its end; reversed");
    step = -step;
  }
  axis.low = low;
  axis.high = high;
  axis.first = first;
  axis.step = step;
  return axis;
}

void Plot::draw_axis(bool x_axis, const Axis& axis, const AxisSettings& s) {
  const double h = draw_.text_height;
  // An item without its own colour uses the current colour number. If colour_of gives no colour
  // for it, the current colour is drawn.
  auto colour = [&](const std::optional<std::int32_t>& number) {
    return colour_of(number.value_or(draw_.colour), setup_.reversed).value_or(current_colour());
  };
  const Rgb line_colour = colour(s.line_colour), tick_colour = colour(s.tick_colour);
  const Rgb label_colour = colour(s.label_colour), title_colour = colour(s.title_colour);
  // Page position of the axis line across the axis direction, and the
  // direction away from the axis area (toward the labels).
  const double across = x_axis ? to_page_y(draw_.axis_y) : draw_.axis_x;
  const double far = x_axis ? across + draw_.axis_height : across + draw_.axis_width;
  auto point = [&](double along, double off) {
    return x_axis ? Point{along, off} : Point{off, along};
  };
  // Near the labels, outward is -1, toward lower coordinates, where the labels go. "LABELS" ticks
  // point that way, "REVERS" ticks point into the area, and "CENTER" ticks straddle the line.
  auto tick_span = [&](double base, double length, double outward) {
    switch (s.tick_side) {
      case TickSide::labels:
        return std::pair{base, base + outward * length};
      case TickSide::reversed:
        return std::pair{base, base - outward * length};
      case TickSide::centred:
        return std::pair{base - length / 2, base + length / 2};
    }
    return std::pair{base, base};
  };
  const double end = axis.start + axis.length;
  const std::vector<double> major = label_values(axis.low, axis.high, axis.first, axis.step);

  auto draw_line_and_ticks = [&](double base, double outward) {
    if (s.line) add_line({point(axis.start, base), point(end, base)}, line_colour, 1.0, {});
    for (double v : major) {
      const auto [a, b] = tick_span(base, draw_.major_tick, outward);
      if (draw_.major_tick > 0)
        add_line({point(axis.to_page(v), a), point(axis.to_page(v), b)}, tick_colour, 1.0, {});
    }
    if (s.minor_ticks > 0 && draw_.minor_tick > 0 && !major.empty()) {
      // Minor ticks divide each step into minor_ticks + 1 parts. Every (n+1)-th index falls on a
      // major tick and is skipped. Example: step 10 with 2 minor ticks puts minor ticks every
      // 3.33, skipping k = 0, ±3, ±6 and so on.
      const double sub = axis.step / (s.minor_ticks + 1);
      const double lo = std::min(axis.low, axis.high), hi = std::max(axis.low, axis.high);
      const double tolerance = 1e-6 * std::fabs(sub);
      // Minor ticks run over the whole axis, from the first label both ways.
      for (int k = -kMaxLabels; k <= kMaxLabels; ++k) {
        if (k % (s.minor_ticks + 1) == 0) continue;
        const double v = axis.first + k * sub;
        if (v < lo - tolerance || v > hi + tolerance) continue;
        const auto [a, b] = tick_span(base, draw_.minor_tick, outward);
        add_line({point(axis.to_page(v), a), point(axis.to_page(v), b)}, tick_colour, 1.0, {});
      }
    }
  };
  draw_line_and_ticks(across, -1.0);
  // The far side mirrors the near one, with outward reversed so that "LABELS" ticks also point out
  // of the area there.
  if (!draw_.two_axes) draw_line_and_ticks(far, 1.0);

  // Labels and title beyond the ticks that stand out of the axis area.
  const double out = s.tick_side == TickSide::labels    ? draw_.major_tick
                     : s.tick_side == TickSide::centred ? draw_.major_tick / 2.0
                                                        : 0.0;
  const double gap = h / 2;
  // offset grows outward: ticks, half a text height, labels, another half height, then the title.
  // Example: height 36 and major ticks 24 put labels 42 units from the line and an x title 42 + 36
  // + 18 = 96 units away.
  double offset = out + gap;  // distance from the axis line to the next thing drawn
  if (s.labels && !major.empty()) {
    const int decimals = label_decimals(s, axis.step);
    double widest = 0.0;
    for (double v : major) {
      const std::string text = label_text(v, decimals);
      if (x_axis) {
        add_text(text, {axis.to_page(v), across - offset}, 0.5, VAnchor::top, 0.0, h, label_colour);
      } else {
        // y labels are right-aligned against the offset and centred on their clamped position.
        add_text(text, {across - offset, label_position(false, axis, v)}, 1.0, VAnchor::middle, 0.0,
                 h, label_colour);
        // The widest y label sets how far the title must stand off.
        widest = std::max(widest, text_width(text, h));
      }
    }
    offset += (x_axis ? h : widest) + gap;
  }
  if (!s.title.empty()) {
    const double hjust = s.title_justify == Justify::left     ? 0.0
                         : s.title_justify == Justify::centre ? 0.5
                                                              : 1.0;
    // The title is anchored at the same fraction of the axis as its justification. Centred on an
    // axis from 300 of width 2000, it is anchored at 1300.
    const double along = axis.start + hjust * axis.length;
    if (x_axis) {
      add_text(s.title, {along, across - offset}, hjust, VAnchor::top, 0.0, h, title_colour);
    } else {
      // The y title runs upward, rotated 90 degrees, with its base line at the offset.
      add_text(s.title, {across - offset, along}, hjust, VAnchor::base, 90.0, h, title_colour);
    }
  }
}

void Plot::graf(double x_low, double x_high, double x_first, double x_step, double y_low,
                double y_high, double y_first, double y_step) {
  // Accepted only at page level: not before disini, and not while another axis system is open.
  if (level_ != Level::page) {
    warn("graf",
         level_ == Level::axes ? "an axis system is open; ignored" : "only after disini; ignored");
    return;
  }
  x_ = set_up_axis("graf", true, x_low, x_high, x_first, x_step);
  y_ = set_up_axis("graf", false, y_low, y_high, y_first, y_step);
  // The level changes before anything is drawn. The frame is drawn first, in the current colour
  // and with the frame thickness as line width. Then both axes are drawn.
  level_ = Level::axes;
  if (draw_.frame > 0) {
    const double x1 = draw_.axis_x, x2 = x1 + draw_.axis_width;
    const double y1 = to_page_y(draw_.axis_y), y2 = y1 + draw_.axis_height;
    // Five points close the rectangle back at its first corner.
    add_line({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}}, current_colour(), draw_.frame, {});
  }
  draw_axis(true, x_, draw_.x_axis);
  draw_axis(false, y_, draw_.y_axis);
}

void Plot::grid(int x_lines, int y_lines) {
  if (!in_axes("grid")) return;
  if (x_lines < 0 || y_lines < 0) {
    warn("grid", "negative number of grid lines; no grid");
    return;
  }
  const std::vector<double> dash = line_dash(draw_.line_style);
  auto lines = [&](const Axis& axis, int per_interval, bool vertical) {
    if (per_interval == 0) return;
    // Each label interval gets per_interval lines, so grid(2, ...) with step 10 draws a line every
    // 5 from the first label. The current line style and width are used.
    const double step = axis.step / per_interval;
    for (double v : label_values(axis.low, axis.high, axis.first, step)) {
      const double p = axis.to_page(v);
      const Axis& other = vertical ? y_ : x_;
      const Point a = vertical ? Point{p, other.start} : Point{other.start, p};
      const Point b =
          vertical ? Point{p, other.start + other.length} : Point{other.start + other.length, p};
      add_line({a, b}, current_colour(), draw_.line_width, dash);
    }
  };
  lines(x_, x_lines, true);
  lines(y_, y_lines, false);
}

void Plot::endgrf() {
  if (!in_axes("endgrf")) return;
  // x_ and y_ are kept, but curves and symbols are refused until the next graf.
  level_ = Level::page;
}

bool Plot::inside_axes(Point p) const {
  const double x1 = x_.start, x2 = x_.start + x_.length;
  const double y1 = y_.start, y2 = y_.start + y_.length;
  // The tolerance scales with the size of the axis area, so points on its edges count as inside
  // despite rounding.
  const double tolerance = 1e-9 * (x_.length + y_.length);
  return p.x >= x1 - tolerance && p.x <= x2 + tolerance && p.y >= y1 - tolerance &&
         p.y <= y2 + tolerance;
}

// Draws the parts of the polyline that lie inside the axis area.
void Plot::add_clipped_curve(const std::vector<Point>& points, Rgb colour, double width,
                             const std::vector<double>& dash) {
  const double x1 = x_.start, x2 = x_.start + x_.length;
  const double y1 = y_.start, y2 = y_.start + y_.length;
  std::vector<Point> piece;
  auto flush = [&] {
    // A piece of a single point draws nothing.
    if (piece.size() > 1) add_line(piece, colour, width, dash);
    piece.clear();
  };
  for (std::size_t i = 1; i < points.size(); ++i) {
    const Point a = points[i - 1], b = points[i];
    // A non-finite end drops the whole segment and breaks the curve into separate pieces.
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) {
      flush();
      continue;
    }
    // Liang-Barsky: the part t0..t1 of the segment inside the rectangle.
    double t0 = 0.0, t1 = 1.0;
    const double dx = b.x - a.x, dy = b.y - a.y;
    bool visible = true;
    for (const auto& [p, q] : {std::pair{-dx, a.x - x1}, std::pair{dx, x2 - a.x},
                               std::pair{-dy, a.y - y1}, std::pair{dy, y2 - a.y}}) {
      // A segment parallel to this edge is either wholly inside it or wholly outside.
      if (p == 0.0) {
        if (q < 0.0) visible = false;
        continue;
      }
      const double t = q / p;
      // Where p is negative, the segment enters across this edge and t raises the start. Where p
      // is positive, it leaves and t lowers the end.
      if (p < 0.0) {
        t0 = std::max(t0, t);
      } else {
        t1 = std::min(t1, t);
      }
    }
    if (!visible || t0 > t1) {
      flush();
      continue;
    }
    const Point from{a.x + t0 * dx, a.y + t0 * dy}, to{a.x + t1 * dx, a.y + t1 * dy};
    // A segment that enters from outside starts a new piece at its entry point. Otherwise it
    // continues the current piece.
    if (piece.empty() || t0 > 0.0) {
      flush();
      piece.push_back(from);
    }
    piece.push_back(to);
    // Leaving the area ends the piece, so a later re-entry is drawn as a separate line.
    if (t1 < 1.0) flush();
  }
  flush();
}

void Plot::incmrk(int every) { draw_.every_symbol = every; }

void Plot::curve(std::span<const double> x, std::span<const double> y, int count) {
  if (!in_axes("curve")) return;
  // A curve needs at least two points, and count may not exceed either array.
  if (count < 2 || static_cast<std::size_t>(count) > x.size() ||
      static_cast<std::size_t>(count) > y.size()) {
    warn("curve", "a curve of " + std::to_string(count) + " points is not drawn");
    return;
  }
  std::vector<Point> points;
  int outside = 0;
  for (int i = 0; i < count; ++i) {
    const Point p{x_.to_page(x[static_cast<std::size_t>(i)]),
                  y_.to_page(y[static_cast<std::size_t>(i)])};
    // Non-finite and outside points are counted for the warning but kept, so the clipper can still
    // draw the parts inside.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !inside_axes(p)) ++outside;
    points.push_back(p);
  }
  if (outside > 0 && draw_.check_points) {
    warn("curve", std::to_string(outside) + " points outside the axis system");
  }
  const Rgb colour = current_colour();
  // incmrk 0 or positive draws the line; -1 leaves it out.
  if (draw_.every_symbol >= 0) {
    add_clipped_curve(points, colour, draw_.curve_thickness * kCurveWidthPerThickness,
                      line_dash(draw_.line_style));
  }
  if (draw_.every_symbol != 0) {
    // -1 marks every point; n marks points 0, n, 2n and so on.
    const int every = std::max(1, draw_.every_symbol);
    for (int i = 0; i < count; i += every) {
      const Point& p = points[static_cast<std::size_t>(i)];
      if (std::isfinite(p.x) && std::isfinite(p.y) && inside_axes(p)) {
        // Curves always use symbol 0. Only finite points inside the area get one, since symbols
        // are not clipped.
        add_symbol(page_.items, 0, p, draw_.symbol_size, colour);
      }
    }
  }
}

void Plot::rlsymb(int number, double x, double y) {
  if (!in_axes("rlsymb")) return;
  if (number < 0 || number >= kSymbolCount) {
    warn("rlsymb", "symbol " + std::to_string(number) + " outside 0 to 23; nothing drawn");
    return;
  }
  const Point p{x_.to_page(x), y_.to_page(y)};
  // A symbol outside the axis area is dropped whole, not clipped. The warning appears only while
  // nochek has not been called.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !inside_axes(p)) {
    if (draw_.check_points) warn("rlsymb", "a point outside the axis system");
    return;
  }
  add_symbol(page_.items, number, p, draw_.symbol_size, current_colour());
}

}  // namespace quorim::kit
