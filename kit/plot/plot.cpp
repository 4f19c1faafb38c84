/*
 * Implements the calls of a page-based plotting interface on a display list. A level state orders
 * them: settings made before disini go into setup_, disini copies them into a fresh page_ and
 * resets the drawing state draw_, drawing calls append polylines, polygons and text runs to
 * page_.items, and disfin calls write_file and returns to the setup level. Calls at the wrong
 * level and bad arguments only warn through log_ and change nothing. Texts are split by the markup
 * parser, laid out in character heights, then placed, rotated and drawn as device text runs or
 * strokes.
 */
#include "kit/plot/plot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "files/whole_file.h"
#include "kit/page/colours.h"
#include "kit/page/page_items.h"
#include "kit/page/symbols.h"
#include "kit/support/keywords.h"

namespace quorim::kit {
namespace {

std::string quoted(std::string_view text) { return std::string("\"").append(text).append("\""); }

// Only trailing blanks go, as in layout_text.
std::string trimmed_text(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

constexpr double kCurveWidthPerThickness = 3.0;  // plot units per step of `thkcrv`
constexpr double kStrokeWidthPerHeight = 0.07;   // stroked text line width

}  // namespace

Plot::Plot(FatalHandler fail) : log_(std::move(fail)) {}

// --- Checks -------------------------------------------------------------

void Plot::warn(std::string_view operation, const std::string& text) {
  log_.write("Warning: " + std::string(operation) + ": " + text);
}

// The guards warn once and return false when the call must not proceed; callers then return at
// once, so nothing changes.
bool Plot::at_setup(std::string_view operation) {
  if (level_ == Level::setup) return true;
  warn(operation, "only before disini; ignored");
  return false;
}

bool Plot::at_page(std::string_view operation) {
  // True at both the page and the axes level, that is anywhere between disini and disfin.
  if (level_ != Level::setup) return true;
  warn(operation, "only between disini and disfin; ignored");
  return false;
}

bool Plot::in_axes(std::string_view operation) {
  if (level_ == Level::axes) return true;
  warn(operation, "only between graf and endgrf; ignored");
  return false;
}

std::optional<Rgb> Plot::colour_or_warn(std::string_view operation, std::int32_t colour) {
  // The mapping depends on setup_.reversed; a number without a colour gives nullopt and a warning,
  // and the caller keeps its old setting.
  auto rgb = colour_of(colour, setup_.reversed);
  if (!rgb)
    warn(operation, "colour " + std::to_string(colour) + " is not a colour; the setting stays");
  return rgb;
}

Rgb Plot::current_colour() const {
  // Resolved at each use, so the stored number follows the reversed mode; a number without a
  // mapping draws as Rgb{}, which is 0, 0, 0.
  return colour_of(draw_.colour, setup_.reversed).value_or(Rgb{});
}

// With the origin at the top, user y counts downward: on a 2099-high page, y = 100 becomes 1999.
double Plot::to_page_y(double y) const { return draw_.origin_bottom ? y : page_.height - y; }

// --- Output format, file and page ---------------------------------------

void Plot::metafl(std::string_view format) {
  // Either branch warns exactly once: a known format gets its level check in the other overload,
  // and an unknown one names the format only when the level allows setting it.
  if (const auto f = format_of(format)) {
    metafl(*f);
  } else if (at_setup("metafl")) {
    warn("metafl", "unknown format " + quoted(format) + "; the format stays");
  }
}

void Plot::metafl(OutputFormat format) {
  if (!at_setup("metafl")) return;
  setup_.format = format;
}

void Plot::setfil(std::string_view path) {
  if (!at_setup("setfil")) return;
  if (path.empty()) {
    warn("setfil", "empty file name; the name stays");
    return;
  }
  setup_.file = std::string(path);
}

void Plot::setpag(std::string_view name) {
  if (!at_setup("setpag")) return;
  if (normalised_keyword(name) == "PS4L") {
    setup_.page_width = 2800;
    setup_.page_height = 1950;
  } else {
    warn("setpag", "unknown page " + quoted(name) + "; the page stays");
  }
}

void Plot::page(int width, int height) {
  if (!at_setup("page")) return;
  if (width < 1 || height < 1) {
    warn("page", "page side below 1 (" + std::to_string(width) + " x " + std::to_string(height) +
                     "); the page stays");
    return;
  }
  setup_.page_width = width;
  setup_.page_height = height;
}

void Plot::pagmod(std::string_view mode) {
  if (!at_setup("pagmod")) return;
  const std::string key = normalised_keyword(mode);
  if (key == "LAND" || key == "NONE") {
    setup_.paper = key == "LAND";
  } else {
    warn("pagmod", "unknown mode " + quoted(mode) + "; the mode stays");
  }
}

void Plot::winsiz(int width, int height) {
  // No level check; the size is read whenever raster_size runs.
  if (width < 1 || height < 1) {
    warn("winsiz", "size below 1 pixel; the size stays");
    return;
  }
  setup_.window = std::pair{width, height};
}

void Plot::raster_size(int& width, int& height) const {
  if (setup_.window) {
    width = setup_.window->first;
    height = setup_.window->second;
    return;
  }
  // Without a size: 853 pixels across and the page's proportions.
  width = 853;
  // The default 2970 by 2099 page gives 853 * 2099 / 2970 = 602.8, rounded to 603; page_ is used,
  // so this is the size copied at disini.
  height = std::max(1, static_cast<int>(std::lround(853.0 * page_.height / page_.width)));
}

void Plot::scrmod(std::string_view mode) {
  if (!at_setup("scrmod")) return;
  const std::string key = normalised_keyword(mode);
  if (key == "REVERS" || key == "NORMAL") {
    setup_.reversed = key == "REVERS";
  } else {
    warn("scrmod", "unknown mode " + quoted(mode) + "; the mode stays");
  }
}

void Plot::gifmod(std::string_view mode, std::string_view key) {
  if (!at_setup("gifmod")) return;
  const std::string m = normalised_keyword(mode);
  // The key must be TRANSPARENCY and the mode ON or OFF; gifmod and pngmod take the mode first,
  // errmod the key first.
  if (normalised_keyword(key) != "TRANSPARENCY" || (m != "ON" && m != "OFF")) {
    warn("gifmod", "unknown option " + quoted(mode) + ", " + quoted(key) + "; the mode stays");
    return;
  }
  setup_.gif_transparent = m == "ON";
}

void Plot::pngmod(std::string_view mode, std::string_view key) {
  if (!at_setup("pngmod")) return;
  const std::string m = normalised_keyword(mode);
  if (normalised_keyword(key) != "TRANSPARENCY" || (m != "ON" && m != "OFF")) {
    warn("pngmod", "unknown option " + quoted(mode) + ", " + quoted(key) + "; the mode stays");
    return;
  }
  setup_.png_transparent = m == "ON";
}

void Plot::errdev(std::string_view device) {
  const std::string key = normalised_keyword(device);
  // FILE logs to the current log file name; a later errfil re-targets the log only while this mode
  // is on.
  if (key == "FILE") {
    log_to_file_ = true;
    log_.to_file(log_file_);
  } else if (key == "CONS") {
    log_to_file_ = false;
    log_.to_console();
  } else {
    warn("errdev", "unknown device " + quoted(device) + "; the device stays");
  }
}

void Plot::errfil(std::string_view path) {
  if (path.empty()) {
    warn("errfil", "empty file name; the name stays");
    return;
  }
  log_file_ = std::string(path);
  if (log_to_file_) log_.to_file(log_file_);
}

void Plot::errmod(std::string_view key, std::string_view mode) {
  const std::string m = normalised_keyword(mode);
  if (normalised_keyword(key) != "PROTOCOL" || (m != "ON" && m != "OFF")) {
    warn("errmod", "unknown option " + quoted(key) + ", " + quoted(mode) + "; the mode stays");
    return;
  }
  setup_.protocol = m == "ON";
}

void Plot::disini() {
  if (!at_setup("disini")) return;
  // All of draw_ is reset, so colour, height, fonts and markup set before disini are lost; page
  // size and background come from setup_.
  draw_ = Drawing{};
  page_ = Page{};
  page_.width = setup_.page_width;
  page_.height = setup_.page_height;
  page_.background = background_of(setup_.reversed);
  text_boxes_.clear();
  file_written_.clear();
  file_not_written_.clear();
  level_ = Level::page;
}

void Plot::erase() {
  // The drawing state stays; items, page fill and the boxes of texts drawn so far go.
  if (!at_page("erase")) return;
  page_.items.clear();
  page_.fill.reset();
  text_boxes_.clear();
}

void Plot::disfin() {
  if (!at_page("disfin")) return;
  // The file is written before the level returns to setup, so another disini can start a new page.
  write_file();
  level_ = Level::setup;
}

void Plot::pagorg(std::string_view origin) {
  if (!at_page("pagorg")) return;
  const std::string key = normalised_keyword(origin);
  if (key == "BOTTOM" || key == "TOP") {
    draw_.origin_bottom = key == "BOTTOM";
  } else {
    warn("pagorg", "unknown origin " + quoted(origin) + "; the origin stays");
  }
}

void Plot::getpag(std::int32_t& width, std::int32_t& height) const {
  width = level_ == Level::setup ? setup_.page_width : page_.width;
  height = level_ == Level::setup ? setup_.page_height : page_.height;
}

void Plot::pagfll(std::int32_t colour) {
  if (!at_page("pagfll")) return;
  const auto rgb = colour_or_warn("pagfll", colour);
  if (!rgb) return;
  const double w = page_.width, h = page_.height;
  // An ordinary polygon over the whole page is appended; page_.fill is left alone.
  add_polygon(page_.items, {{0, 0}, {w, 0}, {w, h}, {0, h}}, *rgb);
}

void Plot::csrtyp(std::string_view type) {
  const std::string key = normalised_keyword(type);
  if (key == "ARROW" || key == "NONE") {
    cursor_ = key == "NONE" ? CursorType::none : CursorType::arrow;
  } else {
    warn("csrtyp", "unknown cursor " + quoted(type) + "; the cursor stays");
  }
}

// --- Colours and lines ----------------------------------------------------

void Plot::setvlt(std::string_view table) {
  if (normalised_keyword(table) != "VGA")
    warn("setvlt", "unknown colour table " + quoted(table) + "; the table stays");
}

void Plot::setclr(std::int32_t colour) {
  // The number is stored, not its Rgb, once it is known to map to a colour.
  if (colour_or_warn("setclr", colour)) draw_.colour = colour;
}

void Plot::chncrv(std::string_view mode) {
  if (normalised_keyword(mode) != "NONE")
    warn("chncrv", "unknown mode " + quoted(mode) + "; the mode stays");
}

// The numbers index line_dash: 0 solid, 5 dashes of 30 on and 20 off, 6 dots of 1 on and 20 off.
void Plot::solid() { draw_.line_style = 0; }
void Plot::dashm() { draw_.line_style = 5; }
void Plot::dotl() { draw_.line_style = 6; }

// Dash lengths are fixed plot units, not scaled by the line width; 0 and any number without a case
// are solid.
std::vector<double> Plot::line_dash(int style) const {
  // 0 solid, 1 dotted, 2 dashed, 3 chain of dashes and dots, 4 chain of
  // dashes and two dots, 5 medium dashes, 6 long dots, 7 long dashes.
  switch (style) {
    case 1:
      return {1, 12};
    case 2:
      return {15, 15};
    case 3:
      return {30, 12, 1, 12};
    case 4:
      return {30, 12, 1, 12, 1, 12};
    case 5:
      return {30, 20};
    case 6:
      return {1, 20};
    case 7:
      return {60, 25};
    default:
      return {};
  }
}

void Plot::thkcrv(int thickness) {
  if (thickness < 1) {
    warn("thkcrv", "thickness " + std::to_string(thickness) + " below 1; the thickness stays");
    return;
  }
  draw_.curve_thickness = thickness;
}

void Plot::linwid(int width) {
  if (width < 1) {
    warn("linwid", "width " + std::to_string(width) + " below 1; the width stays");
    return;
  }
  draw_.line_width = width;
}

void Plot::shdpat(int pattern) {
  // 16 makes rectan and rndrec fill the shape; 0 draws its outline.
  if (pattern != 0 && pattern != 16) {
    warn("shdpat",
         "pattern " + std::to_string(pattern) + " is neither 0 nor 16; the pattern stays");
    return;
  }
  draw_.shade = pattern;
}

// --- Texts ----------------------------------------------------------------

void Plot::height(int height) {
  if (height < 1) {
    warn("height", "height " + std::to_string(height) + " below 1; the height stays");
    return;
  }
  draw_.text_height = height;
}

void Plot::txtjus(std::string_view justification) {
  const std::string key = normalised_keyword(justification);
  if (key == "LEFT") {
    draw_.justify = Justify::left;
  } else if (key == "CENT") {
    draw_.justify = Justify::centre;
  } else if (key == "RIGHT") {
    draw_.justify = Justify::right;
  } else {
    warn("txtjus", "unknown justification " + quoted(justification) + "; it stays");
  }
}

void Plot::simplx() { draw_.font_kind = FontKind::stroked; }

void Plot::psfont(std::string_view font) {
  // Names match exactly, case included; font and kind change only on success.
  if (font == "Helvetica") {
    draw_.font = DeviceFont::helvetica;
  } else if (font == "Helvetica-Narrow") {
    draw_.font = DeviceFont::helvetica_narrow;
  } else {
    warn("psfont", "unknown font " + quoted(font) + "; the font stays");
    return;
  }
  draw_.font_kind = FontKind::postscript;
}

void Plot::winfnt(std::string_view font) {
  if (font != "Arial") {
    warn("winfnt", "unknown font " + quoted(font) + "; the font stays");
    return;
  }
  draw_.font = DeviceFont::arial;
  draw_.font_kind = FontKind::windows;
}

// A device font is used only when the output format shows that family; otherwise texts fall back
// to the stroked font.
bool Plot::device_font_in_use() const {
  const DeviceFonts shown = format_row(setup_.format).fonts;
  switch (draw_.font_kind) {
    case FontKind::stroked:
      return false;
    case FontKind::postscript:
      return shown == DeviceFonts::postscript;
    case FontKind::windows:
      return shown == DeviceFonts::windows;
  }
  return false;
}

void Plot::smxalf(std::string_view alphabet, std::string_view open, std::string_view close,
                  int index) {
  const std::string key = normalised_keyword(alphabet);
  if ((key != "GREEK" && key != "INSTRUCTION") || open.size() != 1 || close.size() != 1 ||
      index < 1 || index > 6) {
    warn("smxalf", "cannot define " + quoted(alphabet) + " with " + quoted(open) + ", " +
                       quoted(close) + "; the alphabets stay");
    return;
  }
  const char o = open[0], c = close[0];
  // parse_markup tests the instruction and Greek shifts before '[', ']' and '$', so a shift among
  // these would hide the script command.
  if (std::string_view("[]$").find(o) != std::string_view::npos ||
      std::string_view("[]$").find(c) != std::string_view::npos) {
    warn("smxalf", "shift characters may not be '[', ']' or '$'; the alphabets stay");
    return;
  }
  MarkupOptions& m = draw_.markup;
  if (key == "GREEK") {
    m.greek_open = o;
    m.greek_close = c;
  } else {
    m.instruction_open = o;
    m.instruction_close = c;
  }
}

// Until this call parse_markup takes every character literally, shift characters included.
void Plot::mixalf() { draw_.markup.enabled = true; }

Plot::TextLayout Plot::layout_text(std::string_view text, std::vector<std::string>* problems) {
  std::string trimmed(text);
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  TextLayout layout;
  layout.device = device_font_in_use();
  layout.runs = parse_markup(trimmed, draw_.markup, problems);
  double x = 0.0, previous_start = 0.0, previous_end = 0.0;
  for (const MarkupRun& run : layout.runs) {
    // Greek letters become UTF-8 code points only for device fonts; the stroke glyph table takes
    // the Latin letter with the greek flag.
    std::string shown = run.greek && layout.device ? greek_utf8(run.text) : std::string(run.text);
    const TextExtent extent =
        layout.device ? metrics_.extent(draw_.font, shown) : stroke_extent(run.text, run.greek);
    // Moves are in heights of the whole text, not scaled by the run. For "]1$", a move back and
    // "[A", "1" spans x to x + 0.65 * its advance, "A" starts at that same x, and the text goes on
    // after the wider of the two.
    const double start = run.over_previous ? previous_start : x + run.shift;
    const double end = start + run.scale * extent.advance;
    x = run.over_previous ? std::max(end, previous_end) : end;
    previous_start = start;
    previous_end = end;
    layout.width = std::max(layout.width, x);
    // Only runs with ink set the vertical extent; the first one sets it outright.
    if (extent.inked) {
      const double low = run.offset + run.scale * extent.low;
      const double high = run.offset + run.scale * extent.high;
      layout.low = layout.inked ? std::min(layout.low, low) : low;
      layout.high = layout.inked ? std::max(layout.high, high) : high;
      layout.inked = true;
    }
    layout.placed.push_back({std::move(shown), start});
  }
  return layout;
}

double Plot::text_width(std::string_view text, double height) {
  return layout_text(text).width * height;
}

void Plot::add_text(std::string_view text, Point anchor, double hjust, VAnchor vanchor,
                    double angle, double height, Rgb colour) {
  std::vector<std::string> problems;
  const TextLayout layout = layout_text(text, &problems);
  for (const std::string& problem : problems) {
    warn("text", problem + " in " + quoted(trimmed_text(text)));
  }
  // ax and ay are the anchor in character heights: hjust 0.5 on a width of 4 gives 2, and the top
  // anchor lies one height above the base line, not at the ink's top.
  if (layout.runs.empty()) return;
  const double ax = hjust * layout.width;
  const double ay = vanchor == VAnchor::top ? 1.0 : vanchor == VAnchor::middle ? 0.5 : 0.0;
  const double a = angle * std::numbers::pi / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  // Scales by the height, rotates counter-clockwise by the angle and moves to the anchor: with
  // height 30, angle 0, ax 2 and the top anchor, the local point (0, 0) lands 60 left of and 30
  // below the anchor.
  auto to_page = [&](double lx, double ly) {
    const double u = (lx - ax) * height, v = (ly - ay) * height;
    return Point{anchor.x + c * u - s * v, anchor.y + s * u + c * v};
  };
  if (layout.inked) {
    // The box is the page-aligned hull of the four rotated corners of width by ink extent; the
    // huge start values give way to the first corner.
    TextBox box{trimmed_text(text), 1e300, 1e300, -1e300, -1e300};
    for (const double lx : {0.0, layout.width}) {
      for (const double ly : {layout.low, layout.high}) {
        const Point p = to_page(lx, ly);
        box.left = std::min(box.left, p.x), box.right = std::max(box.right, p.x);
        box.bottom = std::min(box.bottom, p.y), box.top = std::max(box.top, p.y);
      }
    }
    text_boxes_.push_back(std::move(box));
  }
  const double stroke_width = std::max(1.0, kStrokeWidthPerHeight * height);
  for (std::size_t k = 0; k < layout.runs.size(); ++k) {
    const MarkupRun& run = layout.runs[k];
    const PlacedRun& placed = layout.placed[k];
    if (layout.device) {
      // A text run's height is its font size.
      add_text_run(page_.items, TextRun{placed.shown, to_page(placed.x, run.offset),
                                        height * run.scale * metrics_.em_per_cap(draw_.font), angle,
                                        draw_.font, colour});
      continue;
    }
    // Glyph points are in character heights, scaled by the run and raised by its offset; each
    // glyph moves the pen by its advance times the scale.
    double gx = placed.x;
    for (char ch : run.text) {
      const StrokeGlyph& glyph = stroke_glyph(ch, run.greek);
      for (const auto& stroke : glyph.strokes) {
        std::vector<Point> points;
        for (const Point& q : stroke)
          points.push_back(to_page(gx + q.x * run.scale, run.offset + q.y * run.scale));
        add_polyline(page_.items, std::move(points), colour, stroke_width);
      }
      gx += glyph.advance * run.scale;
    }
  }
}

void Plot::messag(std::string_view text, int x, int y) {
  if (!at_page("messag")) return;
  // Left, centre and right put x at 0, 0.5 and 1 of the text width; y marks the text's top, one
  // height above the base line.
  const double hjust = draw_.justify == Justify::left     ? 0.0
                       : draw_.justify == Justify::centre ? 0.5
                                                          : 1.0;
  add_text(text, {static_cast<double>(x), to_page_y(y)}, hjust, VAnchor::top, 0.0,
           draw_.text_height, current_colour());
}

// --- Shapes ---------------------------------------------------------------

void Plot::add_line(std::vector<Point> points, Rgb colour, double width,
                    const std::vector<double>& dash) {
  if (points.size() < 2) return;
  add_polyline(page_.items, std::move(points), colour, width, dash);
}

void Plot::rectan(int x, int y, int width, int height) {
  if (!at_page("rectan")) return;
  const double x1 = x, x2 = x + width;
  const double y1 = to_page_y(y);
  // The rectangle grows toward increasing user y: up with the origin at the bottom, down with it
  // at the top.
  const double y2 = draw_.origin_bottom ? y1 + height : y1 - height;
  std::vector<Point> corners{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
  // Pattern 16 fills without an outline; otherwise a closed outline in the current width and dash.
  if (draw_.shade == 16) {
    add_polygon(page_.items, std::move(corners), current_colour());
  } else {
    corners.push_back(corners.front());
    add_line(std::move(corners), current_colour(), draw_.line_width, line_dash(draw_.line_style));
  }
}

void Plot::rndrec(int x, int y, int width, int height, int corners) {
  if (!at_page("rndrec")) return;
  if (corners < 0 || corners > 9) {
    warn("rndrec", "corner option " + std::to_string(corners) + " outside 0 to 9; nothing drawn");
    return;
  }
  const double left = x, right = x + width, top = to_page_y(y), bottom = top - height;
  // Option n rounds the corners with a radius of n twentieths of the shorter side.
  const double r = std::min(std::abs(width), std::abs(height)) * corners / 20.0;
  std::vector<Point> points;
  // Each arc adds nine points over a quarter turn counter-clockwise; the four calls run top right,
  // top left, bottom left, bottom right, forming one ring of 36 points.
  auto arc = [&](double cx, double cy, double from) {
    constexpr int kSteps = 8;
    for (int k = 0; k <= kSteps; ++k) {
      const double a = (from + 90.0 * k / kSteps) * std::numbers::pi / 180.0;
      points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
  };
  arc(right - r, top - r, 0.0);
  arc(left + r, top - r, 90.0);
  arc(left + r, bottom + r, 180.0);
  arc(right - r, bottom + r, 270.0);
  if (draw_.shade == 16) {
    add_polygon(page_.items, std::move(points), current_colour());
  } else {
    points.push_back(points.front());
    add_line(std::move(points), current_colour(), draw_.line_width, line_dash(draw_.line_style));
  }
}

void Plot::line(int x1, int y1, int x2, int y2) {
  if (!at_page("line")) return;
  add_line({{static_cast<double>(x1), to_page_y(y1)}, {static_cast<double>(x2), to_page_y(y2)}},
           current_colour(), draw_.line_width, line_dash(draw_.line_style));
}

void Plot::hsymbl(int size) {
  if (size < 1) {
    warn("hsymbl", "size " + std::to_string(size) + " below 1; the size stays");
    return;
  }
  draw_.symbol_size = size;
}

void Plot::symbol(int number, int x, int y) {
  if (!at_page("symbol")) return;
  // Checked here so add_symbol only gets numbers it has a case for.
  if (number < 0 || number >= kSymbolCount) {
    warn("symbol", "symbol " + std::to_string(number) + " outside 0 to 23; nothing drawn");
    return;
  }
  add_symbol(page_.items, number, {static_cast<double>(x), to_page_y(y)}, draw_.symbol_size,
             current_colour());
}

}  // namespace quorim::kit
