/*
 * Draws the numbered plot symbols as polylines and filled polygons appended to a display list.
 * add_symbol derives a radius and a line width from the size and builds each symbol from regular
 * polygons, a ten-point star, a square inscribed in the circle, and plus or cross strokes. A small
 * builder applies one colour and width to every piece. Numbers without a case add nothing.
 */
#include "kit/page/symbols.h"

#include <cmath>
#include <numbers>

#include "kit/page/page_items.h"

namespace quorim::kit {
namespace {

// A regular polygon of radius r, first corner at angle `start` (degrees).
std::vector<Point> polygon(Point c, double r, int corners, double start) {
  std::vector<Point> points;
  for (int k = 0; k < corners; ++k) {
    // Corners are spaced evenly counter-clockwise from `start`: 3 corners at 90 give a triangle
    // pointing up, at 270 one pointing down, and 4 at 90 a diamond with corners top, left, bottom
    // and right.
    const double a = (start + 360.0 * k / corners) * std::numbers::pi / 180.0;
    points.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return points;
}

std::vector<Point> star(Point c, double r) {
  std::vector<Point> points;
  for (int k = 0; k < 10; ++k) {
    const double a = (90.0 + 36.0 * k) * std::numbers::pi / 180.0;
    // Even points lie on the circle and odd ones at 0.4 of the radius, starting at the top, so the
    // five tips point up and outward.
    const double radius = k % 2 == 0 ? r : 0.4 * r;
    points.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
  }
  return points;
}

class SymbolBuilder {
 public:
  SymbolBuilder(std::vector<Primitive>& items, Rgb colour, double width)
      : items_(items), colour_(colour), width_(width) {}

  void outline(std::vector<Point> points) {
    // Repeating the first point closes the polyline; the list must not be empty.
    points.push_back(points.front());
    line(std::move(points));
  }
  void line(std::vector<Point> points) { add_polyline(items_, std::move(points), colour_, width_); }
  void fill(std::vector<Point> points) { add_polygon(items_, std::move(points), colour_); }

 private:
  std::vector<Primitive>& items_;
  Rgb colour_;
  double width_;
};

}  // namespace

void add_symbol(std::vector<Primitive>& items, int number, Point c, double size, Rgb colour) {
  const double r = size / 2.0;
  SymbolBuilder b(items, colour, std::max(1.0, size / 10.0));
  // With size 20, r is 10 and d about 7.07, so the square's corners and the cross's ends lie on
  // the circle, while plus(r) reaches the circle's top, bottom and sides.
  const double d = r * std::sqrt(0.5);  // half side of a square inside the circle
  auto square = [&] {
    return std::vector<Point>{
        {c.x - d, c.y - d}, {c.x + d, c.y - d}, {c.x + d, c.y + d}, {c.x - d, c.y + d}};
  };
  auto plus = [&](double a) {
    b.line({{c.x - a, c.y}, {c.x + a, c.y}});
    b.line({{c.x, c.y - a}, {c.x, c.y + a}});
  };
  auto cross = [&](double a) {
    b.line({{c.x - a, c.y - a}, {c.x + a, c.y + a}});
    b.line({{c.x - a, c.y + a}, {c.x + a, c.y - a}});
  };
  // 36 corners stand in for the circle.
  auto circle = [&] { return polygon(c, r, 36, 0.0); };
  switch (number) {
    case 0:
      b.outline(square());
      break;
    case 1:
      b.outline(polygon(c, r, 3, 90.0));
      break;
    case 2:
      plus(r);
      break;
    case 3:
      cross(d);
      break;
    case 4:
      plus(r);
      cross(d);
      break;
    case 5:
      b.outline(polygon(c, r, 4, 90.0));
      break;
    case 6:
      b.outline(polygon(c, r, 3, 270.0));
      break;
    case 7:
      b.outline(square());
      cross(d);
      break;
    case 8:
      b.outline(square());
      // plus(d) keeps the plus inside the square, whereas case 9 uses plus(r) to reach the
      // diamond's corners.
      plus(d);
      break;
    case 9:
      b.outline(polygon(c, r, 4, 90.0));
      plus(r);
      break;
    case 10:
      b.outline(circle());
      plus(r);
      break;
    case 11:
      b.outline(circle());
      cross(d);
      break;
    case 12:
      b.outline(star(c, r));
      break;
    case 13:
      b.fill(star(c, r));
      break;
    case 14:
      b.outline(polygon(c, r, 6, 0.0));
      break;
    case 15:
      b.outline(circle());
      break;
    case 16:
      b.fill(square());
      break;
    case 17:
      b.fill(polygon(c, r, 3, 90.0));
      break;
    case 18:
      b.fill(polygon(c, r, 4, 90.0));
      break;
    case 19:
      b.fill(polygon(c, r, 3, 270.0));
      break;
    case 20:
      b.fill(polygon(c, r, 6, 0.0));
      break;
    case 21:
      b.fill(circle());
      break;
    case 22:
      b.outline(polygon(c, r, 5, 90.0));
      break;
    case 23:
      b.fill(polygon(c, r, 5, 90.0));
      break;
    default:
      break;
  }
}

}  // namespace quorim::kit
