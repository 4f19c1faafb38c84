/*
 * Walks the polyline segment by segment while counting down the length left in the current dash
 * element. It cuts at each element boundary and collects the points drawn while the pattern is on.
 * The pattern wraps around and carries over from one segment to the next.
 */
#include "kit/page/dashes.h"

#include <algorithm>
#include <cmath>

namespace quorim::kit {

std::vector<std::vector<Point>> dash_pieces(const std::vector<Point>& points,
                                            const std::vector<double>& dash) {
  double period = 0.0;
  bool valid = true;
  for (const double d : dash) {
    // A NaN fails d >= 0, so it also makes the pattern invalid.
    if (!(d >= 0.0) || !std::isfinite(d)) valid = false;
    period += d;
  }
  // A solid line comes back unchanged as a single piece, even when it is empty or has one point.
  if (dash.empty() || !valid || !(period > 0.0)) return {points};

  std::vector<std::vector<Point>> pieces;
  if (points.empty()) return pieces;
  std::size_t element = 0;
  double left = dash[0];
  bool on = true;
  std::vector<Point> piece{points[0]};

  // Moves to the next element of the pattern at point p.
  auto toggle = [&](Point p) {
    if (on) {
      // An on element of zero length gets its start point twice, so it still forms a two-point
      // piece.
      if (piece.size() == 1) piece.push_back(p);
      pieces.push_back(std::move(piece));
      piece.clear();
    } else {
      piece = {p};
    }
    on = !on;
    element = (element + 1) % dash.size();
    left = dash[element];
  };

  for (std::size_t i = 1; i < points.size(); ++i) {
    const Point a = points[i - 1];
    const Point b = points[i];
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    double pos = 0.0;
    for (;;) {
      // A loop and not an if, so that zero-length elements toggle several times at one position.
      // Example: {0, 2} gives a zero-length dot every 2 units.
      while (left <= 0.0)
        toggle(pos == 0.0
                   ? a
                   : Point{a.x + (b.x - a.x) * pos / length, a.y + (b.y - a.y) * pos / length});
      // Example: with 3 left on a segment of length 5, the step is 3 and the cut falls at 3; the
      // next element then starts there.
      const double step = std::min(left, length - pos);
      pos += step;
      left -= step;
      const Point p =
          pos >= length ? b
                        : Point{a.x + (b.x - a.x) * pos / length, a.y + (b.y - a.y) * pos / length};
      // The step > 0 test keeps a zero-length step from adding a duplicate point.
      if (on && step > 0.0) piece.push_back(p);
      // At the segment end, the remaining length carries into the next segment, and any toggle
      // waits until then.
      if (pos >= length) break;
      toggle(p);
    }
  }
  // An on piece still open when the points run out is kept, padded to two points if needed.
  if (on && !piece.empty()) {
    if (piece.size() == 1) piece.push_back(piece[0]);
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

}  // namespace quorim::kit
