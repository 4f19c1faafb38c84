// A drawn page: the display list that every device renders.
//
// Coordinates are plot units with the origin at the lower left corner of the
// page, x to the right and y upward.  Texts in the stroked font are turned
// into polylines before they reach the page, so every device draws them the
// same; texts in a device font (Helvetica, Helvetica-Narrow, Arial) arrive as
// text runs, already split at the markup into runs of one size and baseline.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quorim::kit {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

struct Point {
  double x = 0.0;
  double y = 0.0;
};

struct Polyline {
  std::vector<Point> points;
  Rgb colour;
  double width = 1.0;        // line width in plot units
  std::vector<double> dash;  // on/off lengths in plot units; empty: solid
};

struct FilledPolygon {
  std::vector<Point> points;
  Rgb colour;
};

enum class DeviceFont { helvetica, helvetica_narrow, arial };

struct TextRun {
  std::string text;      // UTF-8 (Greek letters as their code points)
  Point origin;          // left end of the base line
  double height = 30.0;  // character height in plot units
  double angle = 0.0;    // degrees, counter-clockwise
  DeviceFont font = DeviceFont::helvetica;
  Rgb colour;
};

using Primitive = std::variant<Polyline, FilledPolygon, TextRun>;

struct Page {
  int width = 2970;
  int height = 2099;
  // Fill of the whole page; none leaves it white (or transparent).
  std::optional<Rgb> fill;
  bool transparent = false;  // PNG and GIF only: the background is transparent
  Rgb background{255, 255, 255};
  std::vector<Primitive> items;
};

// An RGBA image rendered from a page, rows from the top, 4 bytes a pixel
// (r, g, b, a), not premultiplied.
struct RasterImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

}  // namespace quorim::kit
