/*
 * Drives a Device through one page and supplies the rectangles painted under its items. walk_page
 * sends colour changes only when they differ from the last colour sent, and it dispatches each
 * primitive by its variant type.
 */
#include "kit/devices/device.h"

#include <optional>
#include <variant>

namespace quorim::kit {

void walk_page(const Page& page, Device& device) {
  device.begin_page(page);
  // Starting empty makes the first item's colour always get sent.
  std::optional<Rgb> colour;
  for (const Primitive& item : page.items) {
    const Rgb c = std::visit([](const auto& p) { return p.colour; }, item);
    if (colour != c) device.colour(c);
    colour = c;
    if (const auto* line = std::get_if<Polyline>(&item)) {
      device.polyline(*line);
    } else if (const auto* polygon = std::get_if<FilledPolygon>(&item)) {
      device.polygon(*polygon);
    } else {
      device.text(std::get<TextRun>(item));
    }
  }
  device.end_page();
}

std::vector<FilledPolygon> page_backdrop(const Page& page) {
  const double w = page.width;
  const double h = page.height;
  std::vector<FilledPolygon> backdrop;
  // The background goes first and the fill second, so the fill is painted over it.
  if (!page.transparent) backdrop.push_back({{{0, 0}, {w, 0}, {w, h}, {0, h}}, page.background});
  if (page.fill) backdrop.push_back({{{0, 0}, {w, 0}, {w, h}, {0, h}}, *page.fill});
  return backdrop;
}

}  // namespace quorim::kit
