/*
 * Turns a page into one HP-GL/2 text and writes it to a file. The constructor first visits the
 * background (unless transparent), the fill and every item to number pens in order of first use,
 * so the header can declare the pen count and each pen's colour before any drawing. text() then
 * buffers the drawing commands (background and fill rectangles, then the items), keeping the
 * current pen and line width so repeated SP and PW commands are skipped. Coordinates in plot units
 * of 0.1 mm become plotter units of 0.025 mm.
 */
#include "kit/hpgl_file.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>
#include <vector>

#include "kit/dashes.h"
#include "kit/decimal_text.h"

namespace quorim::kit {
namespace {

constexpr double kPlotterUnitsPerPlotUnit = 4.0;  // 0.1 mm in units of 0.025 mm
constexpr double kMillimetresPerPlotUnit = 0.1;
constexpr std::size_t kMaxPens = 255;
// The plotter's label size is the height of its capital letters; a run's
// height is the size of its font, whose capitals are about 0.72 of it.
constexpr double kCapitalHeight = 0.72;
constexpr double kCharacterWidth = 0.6;  // width of a plotter character by its height

// Example: 12.5 plot units become 50 plotter units. lround rounds halves away from zero.
long to_plotter(double plot_units) { return std::lround(plot_units * kPlotterUnitsPerPlotUnit); }

int distance2(Rgb a, Rgb b) {
  const int dr = a.r - b.r;
  const int dg = a.g - b.g;
  const int db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

// Pen numbers (from 1) of the page's colours in the order of first use.
class PenTable {
 public:
  int pen(Rgb colour) {
    for (std::size_t i = 0; i < colours_.size(); ++i) {
      if (colours_[i] == colour) return static_cast<int>(i) + 1;
    }
    if (colours_.size() < kMaxPens) {
      colours_.push_back(colour);
      return static_cast<int>(colours_.size());
    }
    // Once 255 pens are taken, a new colour reuses the nearest pen by squared RGB distance, and a
    // tie keeps the lower pen number.
    std::size_t best = 0;
    for (std::size_t i = 1; i < colours_.size(); ++i) {
      if (distance2(colours_[i], colour) < distance2(colours_[best], colour)) best = i;
    }
    return static_cast<int>(best) + 1;
  }
  const std::vector<Rgb>& colours() const { return colours_; }

 private:
  std::vector<Rgb> colours_;
};

Rgb colour_of(const Primitive& item) {
  return std::visit([](const auto& p) { return p.colour; }, item);
}

// Plotter labels take printable ASCII; anything else becomes '?'.
std::string label_text(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (c >= 0xC0) {
      out += '?';  // lead byte of a multi-byte character; its continuation bytes are skipped
    } else if (c < 0x80) {
      // Control characters become spaces, and continuation bytes 0x80–0xBF add nothing.
      out += ' ';
    }
  }
  return out;
}

class HpglWriter {
 public:
  explicit HpglWriter(const Page& page) : page_(page) {
    // All colours must be registered before text() writes the header. Later select() calls then
    // find each colour already in the table instead of adding new pens.
    if (!page.transparent) pens_.pen(page.background);
    if (page.fill) pens_.pen(*page.fill);
    for (const Primitive& item : page.items) pens_.pen(colour_of(item));
  }

  std::string text() {
    std::ostringstream head;
    head << "IN;";
    const auto& colours = pens_.colours();
    // NP declares how many pens there are, and each PC gives one pen its RGB colour.
    if (!colours.empty()) head << "NP" << colours.size() << ';';
    for (std::size_t i = 0; i < colours.size(); ++i) {
      head << "PC" << i + 1 << ',' << int{colours[i].r} << ',' << int{colours[i].g} << ','
           << int{colours[i].b} << ';';
    }
    head << '\n';
    const double w = page_.width;
    const double h = page_.height;
    // The background is drawn as a filled rectangle over the whole page, before the fill, so that
    // the fill covers it.
    if (!page_.transparent) polygon({{0, 0}, {w, 0}, {w, h}, {0, h}}, page_.background);
    if (page_.fill) polygon({{0, 0}, {w, 0}, {w, h}, {0, h}}, *page_.fill);
    for (const Primitive& item : page_.items) {
      std::visit([this](const auto& p) { draw(p); }, item);
    }
    // The plot ends with the pen up and no pen selected.
    out_ << "PU;SP0;\n";
    // The body is buffered separately, so the header is put in front of it only at the end.
    return head.str() + out_.str();
  }

 private:
  void select(Rgb colour) {
    const int pen = pens_.pen(colour);
    // pen_ starts at -1, so the first selection always emits SP.
    if (pen != pen_) out_ << "SP" << pen << ';';
    pen_ = pen;
  }

  void point(Point p) { out_ << to_plotter(p.x) << ',' << to_plotter(p.y); }

  void draw(const Polyline& line) {
    if (line.points.empty()) return;
    select(line.colour);
    // Example: a width of 3 plot units gives PW0.300 (millimetres); negative widths are clamped to
    // 0.
    const double width = std::max(line.width, 0.0) * kMillimetresPerPlotUnit;
    // width_ starts as NaN, which equals nothing, so the first line always emits PW.
    if (width != width_) {
      out_ << "PW" << fixed_decimal(width, 3) << ';';
      width_ = width;
    }
    for (const auto& piece : dash_pieces(line.points, line.dash)) {
      out_ << "PU";
      point(piece[0]);
      out_ << ";PD";
      // A one-point piece is drawn as pen down at that same point, which makes a dot.
      if (piece.size() == 1) point(piece[0]);
      for (std::size_t i = 1; i < piece.size(); ++i) {
        if (i > 1) out_ << ',';
        point(piece[i]);
      }
      out_ << ";\n";
    }
  }

  void polygon(const std::vector<Point>& points, Rgb colour) {
    // Fewer than three points enclose no area, so nothing is drawn.
    if (points.size() < 3) return;
    select(colour);
    out_ << "PU";
    point(points[0]);
    // PM0 opens polygon mode and the pen-down points become its edges; PM2 closes the polygon and
    // FP fills it.
    out_ << ";PM0;PD";
    for (std::size_t i = 1; i < points.size(); ++i) {
      if (i > 1) out_ << ',';
      point(points[i]);
    }
    out_ << ";PM2;FP;PU;\n";
  }

  void draw(const FilledPolygon& shape) { polygon(shape.points, shape.colour); }

  void draw(const TextRun& run) {
    const std::string text = label_text(run.text);
    if (text.empty()) return;
    select(run.colour);
    const double radians = run.angle * std::numbers::pi / 180.0;
    // Example: a run height of 50 plot units gives 50 × 0.72 × 0.1 / 10 = 0.36 cm capitals and
    // 0.216 cm characters.
    const double height_cm = run.height * kCapitalHeight * kMillimetresPerPlotUnit / 10.0;
    out_ << "DI" << fixed_decimal(std::cos(radians), 5) << ','
         << fixed_decimal(std::sin(radians), 5) << ";SI"
         << fixed_decimal(height_cm * kCharacterWidth, 4) << ',' << fixed_decimal(height_cm, 4)
         << ";PU";
    point(run.origin);
    // \x03 ends the label text given to LB.
    out_ << ";LB" << text << "\x03;\n";
  }

  const Page& page_;
  PenTable pens_;
  std::ostringstream out_;
  int pen_ = -1;
  double width_ = std::numeric_limits<double>::quiet_NaN();
};

}  // namespace

bool write_hpgl(const Page& page, const std::string& path) {
  const std::string text = HpglWriter(page).text();
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file << text;
  file.close();
  // close() flushes the stream, so the state read after it also reports write failures.
  return static_cast<bool>(file);
}

}  // namespace quorim::kit
