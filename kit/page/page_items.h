// Appending primitives to a page's display list.
#pragma once

#include <utility>
#include <variant>
#include <vector>

#include "kit/page/page.h"

namespace quorim::kit {

// The primitives are built in place: no variant is moved.
inline void add_polyline(std::vector<Primitive>& items, std::vector<Point> points, Rgb colour,
                         double width, std::vector<double> dash = {}) {
  auto& line = std::get<Polyline>(items.emplace_back(std::in_place_type<Polyline>));
  line.points = std::move(points);
  line.colour = colour;
  line.width = width;
  line.dash = std::move(dash);
}

inline void add_polygon(std::vector<Primitive>& items, std::vector<Point> points, Rgb colour) {
  auto& polygon = std::get<FilledPolygon>(items.emplace_back(std::in_place_type<FilledPolygon>));
  polygon.points = std::move(points);
  polygon.colour = colour;
}

inline void add_text_run(std::vector<Primitive>& items, TextRun run) {
  std::get<TextRun>(items.emplace_back(std::in_place_type<TextRun>)) = std::move(run);
}

}  // namespace quorim::kit
