// Legends: a buffer of text lines, each with a pattern of line, symbol and
// area, drawn in a corner of the page or of the axis system.
#include <algorithm>

#include "kit/page/colours.h"
#include "kit/page/page_items.h"
#include "kit/page/symbols.h"
#include "kit/plot/plot.h"

namespace quorim::kit {
namespace {

// Width of a legend line per unit of its thickness, so a line of thickness 2 is drawn 6 wide.
constexpr double kCurveWidthPerThickness = 3.0;

}  // namespace

// Sizes the caller's buffer to lines × line_length characters and blanks that part. A short buffer
// is grown and a long one is never shrunk. Every line's pattern is reset to a default LegendLine.
// leglin and legend later cut the buffer into slots of the line_length kept here, so 3 lines of 20
// give 60 blanks and slots starting at 0, 20 and 40. Invalid sizes clear legend_ready, so legpat,
// leglin and legend then only warn.
void Plot::legini(std::string& buffer, int lines, int line_length) {
  if (lines < 1 || line_length < 1) {
    warn("legini", "a legend needs at least one line of one character; no legend");
    draw_.legend_ready = false;
    return;
  }
  const auto size = static_cast<std::size_t>(lines) * static_cast<std::size_t>(line_length);
  if (buffer.size() < size) buffer.resize(size, ' ');
  std::fill(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size), ' ');
  draw_.legend_ready = true;
  draw_.legend_lines = lines;
  draw_.legend_length = line_length;
  draw_.legend.assign(static_cast<std::size_t>(lines), LegendLine{});
}

void Plot::legtit(std::string_view title) { draw_.legend_title = std::string(title); }

// The three factors are scaled by the text height in legend(). They are checked together, so one
// negative factor rejects all three. Zero is allowed.
void Plot::legopt(double pattern_length, double text_distance, double line_spacing) {
  if (pattern_length < 0 || text_distance < 0 || line_spacing < 0) {
    warn("legopt", "negative layout factor; the factors stay");
    return;
  }
  draw_.legend_pattern = pattern_length;
  draw_.legend_distance = text_distance;
  draw_.legend_spacing = line_spacing;
}

void Plot::linesp(double factor) {
  // Written as !(factor > 0) so that NaN is rejected along with zero and negative values.
  if (!(factor > 0.0)) {
    warn("linesp", "line spacing must be positive; it stays");
    return;
  }
  draw_.line_spacing = factor;
}

// Lines are counted from 1. A style of -1 draws no line, a symbol of -1 draws no symbol and a
// colour of -1 takes the text colour. A pattern of 16 fills an area, while -1 and 0 are accepted
// but fill nothing. An invalid pattern keeps the line's previous one.
void Plot::legpat(int style, int thickness, int symbol, std::int32_t colour, int pattern,
                  int line) {
  if (!draw_.legend_ready || line < 1 || line > draw_.legend_lines) {
    warn("legpat", "no legend line " + std::to_string(line) + "; the pattern is not set");
    return;
  }
  // The colour counts as valid when it is -1 or colour_of resolves it.
  const bool valid = style >= -1 && style <= 7 && thickness >= 1 && symbol >= -1 &&
                     symbol < kSymbolCount && (colour == -1 || colour_of(colour, false)) &&
                     (pattern == -1 || pattern == 0 || pattern == 16);
  if (!valid) {
    warn("legpat", "pattern of legend line " + std::to_string(line) + " out of range; it stays");
    return;
  }
  draw_.legend[static_cast<std::size_t>(line - 1)] = {style, thickness, symbol, colour, pattern};
}

// Puts the text into slot `line` of the buffer, cut or padded with blanks to the legini length.
// With length 10, "Temperature" becomes "Temperatur". A buffer that has shrunk since legini is
// grown again first.
void Plot::leglin(std::string& buffer, std::string_view text, int line) {
  if (!draw_.legend_ready || line < 1 || line > draw_.legend_lines) {
    warn("leglin", "no legend line " + std::to_string(line) + "; the text is not set");
    return;
  }
  const auto length = static_cast<std::size_t>(draw_.legend_length);
  const std::size_t start = static_cast<std::size_t>(line - 1) * length;
  if (buffer.size() < start + length) buffer.resize(start + length, ' ');
  std::string cell(text.substr(0, std::min(text.size(), length)));
  cell.resize(length, ' ');
  buffer.replace(start, length, cell);
}

// Draws, from the top down, an optional frame, the title and one slot per line: a filled area, a
// dashed line and a symbol across the pattern length, then the text. The legend is placed in one
// of eight corners.
void Plot::legend(const std::string& buffer, int corner) {
  if (!at_page("legend")) return;
  if (!draw_.legend_ready) {
    warn("legend", "no legend: legini was not called");
    return;
  }
  if (corner < 1 || corner > 8) {
    warn("legend", "corner " + std::to_string(corner) + " outside 1 to 8; no legend");
    return;
  }
  // Corners 5 to 8 use the axis system's extent, so they need the axes level.
  if (corner >= 5 && level_ != Level::axes) {
    warn("legend", "corner " + std::to_string(corner) + " needs an axis system; no legend");
    return;
  }
  const double h = draw_.text_height;
  // With h = 10, line spacing 1.5 and legend spacing 0.5, each slot is 20 high and the padding is
  // 5.
  const double pitch = h * (draw_.line_spacing + draw_.legend_spacing);
  const double pad = h / 2;
  const double pattern = draw_.legend_pattern * h;
  const double distance = draw_.legend_distance * h;
  const auto length = static_cast<std::size_t>(draw_.legend_length);

  std::vector<std::string> texts;
  double widest = 0.0;
  for (int k = 0; k < draw_.legend_lines; ++k) {
    const std::size_t start = static_cast<std::size_t>(k) * length;
    // A buffer shorter than a slot gives an empty text. Trailing blanks are trimmed so that the
    // widest text is measured on visible characters only.
    std::string text = start < buffer.size() ? buffer.substr(start, length) : std::string();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    widest = std::max(widest, text_width(text, h));
    texts.push_back(std::move(text));
  }
  const bool titled = !draw_.legend_title.empty();
  const double title_width = titled ? text_width(draw_.legend_title, h) : 0.0;
  // The width is the padding on both sides plus whichever is wider, the pattern, gap and widest
  // text, or the title. The height is one pitch per line plus one for a title.
  const double width = 2 * pad + std::max(pattern + distance + widest, title_width);
  const double height = 2 * pad + pitch * (draw_.legend_lines + (titled ? 1 : 0));

  // Corners 1-4: lower left, lower right, upper right, upper left of the page;
  // 5-8 the same of the axis system, inside it.
  double left = 0.0, right = page_.width, bottom = 0.0, top = page_.height;
  if (corner >= 5) {
    left = x_.start;
    right = x_.start + x_.length;
    bottom = y_.start;
    top = y_.start + y_.length;
  }
  // Corners 1 to 4 and 5 to 8 both map to c = 0 to 3. c = 1 and 2 lie on the right, and c = 2 and
  // 3 at the top. Corner 7 gives c = 2, the upper right of the axis system.
  const int c = (corner - 1) % 4;
  const double x0 = c == 1 || c == 2 ? right - width : left;
  const double y0 = c == 2 || c == 3 ? top - height : bottom;

  const Rgb text_colour = current_colour();
  // The outline repeats its first point to close the frame. Its width is the frame setting.
  if (draw_.frame > 0) {
    add_line({{x0, y0}, {x0 + width, y0}, {x0 + width, y0 + height}, {x0, y0 + height}, {x0, y0}},
             text_colour, draw_.frame, {});
  }
  // The slots start below the top padding. A title takes the first slot, centred across the whole
  // width.
  double slot_top = y0 + height - pad;
  if (titled) {
    add_text(draw_.legend_title, {x0 + width / 2, slot_top - pitch / 2}, 0.5, VAnchor::middle, 0.0,
             h, text_colour);
    slot_top -= pitch;
  }
  for (int k = 0; k < draw_.legend_lines; ++k) {
    const LegendLine& line = draw_.legend[static_cast<std::size_t>(k)];
    // Vertical centre of slot k, on which the area, line, symbol and text are all centred.
    const double yc = slot_top - pitch * (k + 0.5);
    const double px = x0 + pad;
    // A colour that colour_of cannot resolve under the reversed setting falls back to the text
    // colour.
    const Rgb colour = line.colour == -1
                           ? text_colour
                           : colour_of(line.colour, setup_.reversed).value_or(text_colour);
    // The area is one text height tall and is drawn first, so the line and symbol lie on top of
    // it.
    if (line.pattern == 16) {
      add_polygon(page_.items,
                  {{px, yc - h / 2},
                   {px + pattern, yc - h / 2},
                   {px + pattern, yc + h / 2},
                   {px, yc + h / 2}},
                  colour);
    }
    if (line.style >= 0) {
      // The round ends of a thick line stay within the pattern's length.
      const double width = line.thickness * kCurveWidthPerThickness;
      // With thickness 2 the width is 6 and `end` is 3, so a pattern of 20 draws from px + 3 to px
      // + 17. A pattern narrower than the line shrinks the line to a point.
      const double end = std::min(width / 2, pattern / 2);
      add_line({{px + end, yc}, {px + pattern - end, yc}}, colour, width, line_dash(line.style));
    }
    if (line.symbol >= 0) {
      add_symbol(page_.items, line.symbol, {px + pattern / 2, yc}, draw_.symbol_size, colour);
    }
    // Left-anchored after the pattern and the gap, always in the text colour rather than the
    // line's colour.
    add_text(texts[static_cast<std::size_t>(k)], {px + pattern + distance, yc}, 0.0,
             VAnchor::middle, 0.0, h, text_colour);
  }
}

}  // namespace quorim::kit
