/*
 * Loads two Hershey stroke fonts from .jhf files into 96-glyph tables scaled to capital height 1,
 * with y up. On load, the Latin period and comma are lowered onto the base line, and each glyph's
 * lowest and highest ink is recorded. stroke_extent merges those per-glyph bounds over a text.
 * DeviceFontMetrics measures device fonts with cairo at size 1000 and converts them to capital
 * heights using a cached em-per-cap ratio, turning cairo's y-down ink bounds into y-up ones.
 */
#include "kit/page/fonts.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

namespace quorim::kit {
namespace {

constexpr const char* kFontDirectory = "/usr/share/hershey-fonts/";
constexpr int kFirstChar = 32;
constexpr int kGlyphs = 96;
// Hershey coordinates: capitals from y = -12 to the base line at y = 9, y down.
constexpr double kBaseLine = 9.0;
constexpr double kCapHeight = 21.0;
// The font's period and comma stand 3 units above the base line; they are
// set down onto it, the comma's tail below it.
constexpr double kPointDrop = 3.0 / kCapHeight;

using StrokeFont = std::array<StrokeGlyph, kGlyphs>;

// A .jhf file: per glyph a 5-digit number, a 3-digit count of coordinate
// pairs, then the pairs as letters offset from 'R'; the first pair holds the
// left and right bearings, " R" lifts the pen.  Records may wrap over lines.
StrokeFont load_jhf(const std::string& name) {
  StrokeFont font;
  std::ifstream in(kFontDirectory + name);
  std::string data;
  for (char ch : std::string(std::istreambuf_iterator<char>(in), {})) {
    if (ch != '\n' && ch != '\r') data += ch;
  }
  std::size_t pos = 0;
  for (int g = 0; g < kGlyphs && pos + 8 <= data.size(); ++g) {
    const int pairs = std::atoi(data.substr(pos + 5, 3).c_str());
    pos += 8;
    // A bad count or a short record stops loading, and every later glyph stays empty.
    if (pairs < 1 || pos + 2 * static_cast<std::size_t>(pairs) > data.size()) break;
    StrokeGlyph& glyph = font[static_cast<std::size_t>(g)];
    const double left = data[pos] - 'R';
    const double right = data[pos + 1] - 'R';
    glyph.advance = (right - left) / kCapHeight;
    std::vector<Point> stroke;
    for (int k = 1; k < pairs; ++k) {
      const char a = data[pos + 2 * static_cast<std::size_t>(k)];
      const char b = data[pos + 2 * static_cast<std::size_t>(k) + 1];
      if (a == ' ' && b == 'R') {
        if (stroke.size() > 1) glyph.strokes.push_back(stroke);
        stroke.clear();
        continue;
      }
      // Hershey y = -12 maps to 1 and y = 9 maps to 0; x is measured from the left bearing.
      stroke.push_back({(a - 'R' - left) / kCapHeight, (kBaseLine - (b - 'R')) / kCapHeight});
    }
    if (stroke.size() > 1) glyph.strokes.push_back(stroke);
    pos += 2 * static_cast<std::size_t>(pairs);
  }
  return font;
}

void measure_ink(StrokeFont& font) {
  for (StrokeGlyph& glyph : font) {
    bool first = true;
    for (const auto& stroke : glyph.strokes) {
      for (const Point& p : stroke) {
        // The first point sets both bounds. A glyph without strokes, such as the space, keeps low
        // = high = 0.
        glyph.low = first ? p.y : std::min(glyph.low, p.y);
        glyph.high = first ? p.y : std::max(glyph.high, p.y);
        first = false;
      }
    }
  }
}

StrokeFont load_latin() {
  StrokeFont font = load_jhf("futural.jhf");
  for (const char ch : {'.', ','}) {
    // Index 14 is '.' and index 12 is ','.
    for (auto& stroke : font[static_cast<std::size_t>(ch - kFirstChar)].strokes) {
      for (Point& p : stroke) p.y -= kPointDrop;
    }
  }
  // Measured after the drop, so the bounds include the lowered points.
  measure_ink(font);
  return font;
}

StrokeFont load_greek() {
  StrokeFont font = load_jhf("greek.jhf");
  measure_ink(font);
  return font;
}

const StrokeFont& latin_font() {
  static const StrokeFont font = load_latin();
  return font;
}

const StrokeFont& greek_font() {
  static const StrokeFont font = load_greek();
  return font;
}

// Greek letters in the order of their Latin keys A-Z (the usual symbol-font keys).
constexpr std::array<const char*, 26> kGreekUpper = {"Α", "Β", "Χ", "Δ", "Ε", "Φ", "Γ", "Η", "Ι",
                                                     "ϑ", "Κ", "Λ", "Μ", "Ν", "Ο", "Π", "Θ", "Ρ",
                                                     "Σ", "Τ", "Υ", "ς", "Ω", "Ξ", "Ψ", "Ζ"};
constexpr std::array<const char*, 26> kGreekLower = {"α", "β", "χ", "δ", "ε", "φ", "γ", "η", "ι",
                                                     "ϕ", "κ", "λ", "μ", "ν", "ο", "π", "θ", "ρ",
                                                     "σ", "τ", "υ", "ϖ", "ω", "ξ", "ψ", "ζ"};

}  // namespace

const StrokeGlyph& stroke_glyph(char ch, bool greek) {
  const StrokeFont& font = greek ? greek_font() : latin_font();
  int index = static_cast<unsigned char>(ch) - kFirstChar;
  // Bytes outside 32–127, including every byte above 127, fall back to '?'.
  if (index < 0 || index >= kGlyphs) index = '?' - kFirstChar;
  return font[static_cast<std::size_t>(index)];
}

double stroke_advance(std::string_view text, bool greek) {
  double width = 0.0;
  for (char ch : text) width += stroke_glyph(ch, greek).advance;
  return width;
}

TextExtent stroke_extent(std::string_view text, bool greek) {
  TextExtent extent;
  for (char ch : text) {
    const StrokeGlyph& glyph = stroke_glyph(ch, greek);
    extent.advance += glyph.advance;
    // A glyph without strokes adds its advance but no ink, so a text of spaces stays uninked with
    // low and high at 0.
    if (glyph.strokes.empty()) continue;
    extent.low = extent.inked ? std::min(extent.low, glyph.low) : glyph.low;
    extent.high = extent.inked ? std::max(extent.high, glyph.high) : glyph.high;
    extent.inked = true;
  }
  return extent;
}

const char* font_family(DeviceFont font) {
  switch (font) {
    case DeviceFont::helvetica:
      return "Nimbus Sans";
    case DeviceFont::helvetica_narrow:
      return "Nimbus Sans Narrow";
    case DeviceFont::arial:
      return "Liberation Sans";
  }
  return "Nimbus Sans";
}

std::string greek_utf8(std::string_view latin) {
  std::string out;
  for (char ch : latin) {
    if (ch >= 'A' && ch <= 'Z') {
      out += kGreekUpper[static_cast<std::size_t>(ch - 'A')];
    } else if (ch >= 'a' && ch <= 'z') {
      out += kGreekLower[static_cast<std::size_t>(ch - 'a')];
    } else {
      out += ch;
    }
  }
  return out;
}

DeviceFontMetrics::DeviceFontMetrics() {
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cr_ = cairo_create(surface_);
}

DeviceFontMetrics::~DeviceFontMetrics() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

void DeviceFontMetrics::select(DeviceFont font) {
  cairo_select_font_face(cr_, font_family(font), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr_, 1000.0);
}

double DeviceFontMetrics::em_per_cap(DeviceFont font) {
  double& value = em_per_cap_[static_cast<int>(font)];
  if (value == 0.0) {
    select(font);
    cairo_text_extents_t extents;
    cairo_text_extents(cr_, "H", &extents);
    // Example: an H 720 units high gives 1000/720 ≈ 1.389; without ink the value falls back to
    // 1.4.
    value = extents.height > 0.0 ? 1000.0 / extents.height : 1.4;
  }
  return value;
}

double DeviceFontMetrics::advance(DeviceFont font, std::string_view utf8) {
  return extent(font, utf8).advance;
}

TextExtent DeviceFontMetrics::extent(DeviceFont font, std::string_view utf8) {
  const double em = em_per_cap(font);
  select(font);
  const std::string text(utf8);
  cairo_text_extents_t extents;
  cairo_text_extents(cr_, text.c_str(), &extents);
  TextExtent out;
  out.advance = extents.x_advance / 1000.0 * em;
  // A blank or empty text has no ink box, so low and high stay 0.
  out.inked = extents.width > 0.0 && extents.height > 0.0;
  if (out.inked) {
    // cairo's y grows downward, and y_bearing is the top of the ink relative to the origin, so
    // negating it gives y upward. Example: y_bearing -720 with em 1.389 gives high ≈ 1.0.
    out.high = -extents.y_bearing / 1000.0 * em;
    // The ink bottom is y_bearing + height; a descender that reaches below the base line makes low
    // negative.
    out.low = -(extents.y_bearing + extents.height) / 1000.0 * em;
  }
  return out;
}

}  // namespace quorim::kit
