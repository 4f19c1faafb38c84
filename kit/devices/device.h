// The device interface: what a device is told to draw a page, and the one
// walk of a page that tells it.  Each output format's file has its own device.
#pragma once

#include <vector>

#include "kit/page/page.h"

namespace quorim::kit {

class Device {
 public:
  virtual ~Device() = default;
  // Before anything is drawn; the page gives its size, background and fill.
  virtual void begin_page(const Page& page) = 0;
  // The colour of the primitives that follow.
  virtual void colour(Rgb colour) = 0;
  virtual void polyline(const Polyline& line) = 0;
  virtual void polygon(const FilledPolygon& polygon) = 0;
  virtual void text(const TextRun& run) = 0;
  virtual void end_page() = 0;
};

// Draws the page on the device: the page begun, its items in order, each
// colour told where it changes, the page ended.
void walk_page(const Page& page, Device& device);

// What lies under the items: the page's background unless it is
// transparent, then its fill, each as a rectangle over the whole page.
std::vector<FilledPolygon> page_backdrop(const Page& page);

}  // namespace quorim::kit
