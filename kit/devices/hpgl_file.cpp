#include "kit/devices/hpgl_file.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <sstream>
#include <vector>

#include "files/whole_file.h"
#include "kit/devices/device.h"
#include "kit/page/colours.h"
#include "kit/page/dashes.h"
#include "kit/support/decimal_text.h"

namespace quorim::kit {
namespace {

constexpr double kPlotterUnitsPerPlotUnit = 4.0;  // 0.1 mm in units of 0.025 mm
constexpr double kMillimetresPerPlotUnit = 0.1;
constexpr std::size_t kMaxPens = 255;
// The plotter's label size is the height of its capital letters; a run's
// height is the size of its font, whose capitals are about 0.72 of it.
constexpr double kCapitalHeight = 0.72;
constexpr double kCharacterWidth = 0.6;  // width of a plotter character by its height

long to_plotter(double plot_units) { return std::lround(plot_units * kPlotterUnitsPerPlotUnit); }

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
    std::size_t best = 0;
    for (std::size_t i = 1; i < colours_.size(); ++i) {
      if (colour_distance2(colours_[i], colour) < colour_distance2(colours_[best], colour))
        best = i;
    }
    return static_cast<int>(best) + 1;
  }
  const std::vector<Rgb>& colours() const { return colours_; }

 private:
  std::vector<Rgb> colours_;
};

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
      out += ' ';
    }
  }
  return out;
}

// Collects the plotter's instructions; the pens, in the order of their first
// use, head the file when the page ends.
class HpglDevice : public Device {
 public:
  void begin_page(const Page& page) override {
    for (const FilledPolygon& area : page_backdrop(page)) draw_polygon(area.points, area.colour);
  }

  void colour(Rgb colour) override {
    const int pen = pens_.pen(colour);
    if (pen != pen_) out_ << "SP" << pen << ';';
    pen_ = pen;
  }

  void polyline(const Polyline& line) override {
    if (line.points.empty()) return;
    const double width = std::max(line.width, 0.0) * kMillimetresPerPlotUnit;
    if (width != width_) {
      out_ << "PW" << fixed_decimal(width, 3) << ';';
      width_ = width;
    }
    for (const auto& piece : dash_pieces(line.points, line.dash)) {
      out_ << "PU";
      point(piece[0]);
      out_ << ";PD";
      if (piece.size() == 1) point(piece[0]);
      for (std::size_t i = 1; i < piece.size(); ++i) {
        if (i > 1) out_ << ',';
        point(piece[i]);
      }
      out_ << ";\n";
    }
  }

  void polygon(const FilledPolygon& shape) override { draw_polygon(shape.points, shape.colour); }

  void text(const TextRun& run) override {
    const std::string text = label_text(run.text);
    if (text.empty()) return;
    const double radians = run.angle * std::numbers::pi / 180.0;
    const double height_cm = run.height * kCapitalHeight * kMillimetresPerPlotUnit / 10.0;
    out_ << "DI" << fixed_decimal(std::cos(radians), 5) << ','
         << fixed_decimal(std::sin(radians), 5) << ";SI"
         << fixed_decimal(height_cm * kCharacterWidth, 4) << ',' << fixed_decimal(height_cm, 4)
         << ";PU";
    point(run.origin);
    out_ << ";LB" << text << "\x03;\n";
  }

  void end_page() override { out_ << "PU;SP0;\n"; }

  // The whole file; none when the text could not be made whole (a stream
  // that cannot grow takes no more and says so only in its state).
  std::optional<std::string> text() const {
    if (!out_) return std::nullopt;
    std::ostringstream head;
    head << "IN;";
    const auto& colours = pens_.colours();
    if (!colours.empty()) head << "NP" << colours.size() << ';';
    for (std::size_t i = 0; i < colours.size(); ++i) {
      head << "PC" << i + 1 << ',' << int{colours[i].r} << ',' << int{colours[i].g} << ','
           << int{colours[i].b} << ';';
    }
    head << '\n';
    if (!head) return std::nullopt;
    return head.str() + out_.str();
  }

 private:
  void point(Point p) { out_ << to_plotter(p.x) << ',' << to_plotter(p.y); }

  void draw_polygon(const std::vector<Point>& points, Rgb colour) {
    if (points.size() < 3) return;
    this->colour(colour);
    out_ << "PU";
    point(points[0]);
    out_ << ";PM0;PD";
    for (std::size_t i = 1; i < points.size(); ++i) {
      if (i > 1) out_ << ',';
      point(points[i]);
    }
    out_ << ";PM2;FP;PU;\n";
  }

  PenTable pens_;
  std::ostringstream out_;
  int pen_ = -1;
  double width_ = std::numeric_limits<double>::quiet_NaN();
};

}  // namespace

bool write_hpgl(const Page& page, int file) {
  HpglDevice device;
  walk_page(page, device);
  const std::optional<std::string> text = device.text();
  return text && files::write_file_bytes(file, *text);
}

}  // namespace quorim::kit
