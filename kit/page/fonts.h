// The kit's fonts.  Sizes are in character heights: the height of a capital
// letter is 1 and the base line is at y = 0, y upward.
//
// The stroked font is Hershey simplex (Greek from the Hershey Greek set),
// drawn as polylines; the device fonts are drawn by the device and only
// measured here, through fontconfig and cairo.
#pragma once

#include <cairo.h>

#include <string>
#include <string_view>
#include <vector>

#include "kit/page/page.h"

namespace quorim::kit {

struct StrokeGlyph {
  double advance = 0.0;
  std::vector<std::vector<Point>> strokes;
  double low = 0.0, high = 0.0;  // lowest and highest point of the strokes
};

// Width and ink of a text: its advance, and the lowest and highest point of
// its ink (both 0 for a text without ink).
struct TextExtent {
  double advance = 0.0;
  double low = 0.0, high = 0.0;
  bool inked = false;
};

// The glyph of a printable ASCII character; Greek letters stand for their
// Latin keys (b for beta).  Other characters give the glyph of '?'.
const StrokeGlyph& stroke_glyph(char ch, bool greek);
double stroke_advance(std::string_view text, bool greek);
TextExtent stroke_extent(std::string_view text, bool greek);

// The family that fontconfig resolves for a device font.
const char* font_family(DeviceFont font);

// UTF-8 Greek letters for their Latin keys; other characters unchanged.
std::string greek_utf8(std::string_view latin);

// Measures device-font texts; one per kit object.
class DeviceFontMetrics {
 public:
  DeviceFontMetrics();
  ~DeviceFontMetrics();
  DeviceFontMetrics(const DeviceFontMetrics&) = delete;
  DeviceFontMetrics& operator=(const DeviceFontMetrics&) = delete;

  // Advance width of a UTF-8 text.
  double advance(DeviceFont font, std::string_view utf8);
  TextExtent extent(DeviceFont font, std::string_view utf8);
  // Font size (em) that gives capitals of height 1.
  double em_per_cap(DeviceFont font);

 private:
  void select(DeviceFont font);
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  double em_per_cap_[3] = {0.0, 0.0, 0.0};
};

}  // namespace quorim::kit
