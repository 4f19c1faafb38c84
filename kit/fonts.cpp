/*
 * Loads two Hershey stroke fonts from .jhf files into 96-glyph tables the first time each is used,
 * and serves glyphs and summed advances from them. Glyphs are scaled so a capital is 1 high, with
 * the base line at y = 0 and y pointing up. Device fonts are measured on a 1×1 cairo surface whose
 * font size is set to 1000 for each query, and each font's capital-height ratio is cached. Greek
 * is typed with Latin keys and turned into UTF-8 Greek through a fixed A–Z table.
 */
#include "kit/fonts.h"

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

using StrokeFont = std::array<StrokeGlyph, kGlyphs>;

// A .jhf file: per glyph a 5-digit number, a 3-digit count of coordinate
// pairs, then the pairs as letters offset from 'R'; the first pair holds the
// left and right bearings, " R" lifts the pen.  Records may wrap over lines.
StrokeFont load_jhf(const std::string& name) {
  StrokeFont font;
  std::ifstream in(kFontDirectory + name);
  std::string data;
  // Line breaks are dropped so that a record wrapped over lines reads as one run. A missing file
  // gives empty data and so a font whose glyphs are all empty, with advance 0.
  for (char ch : std::string(std::istreambuf_iterator<char>(in), {})) {
    if (ch != '\n' && ch != '\r') data += ch;
  }
  std::size_t pos = 0;
  for (int g = 0; g < kGlyphs && pos + 8 <= data.size(); ++g) {
    // Characters 5–7 of the 8-character record head hold the pair count, and the bearing pair
    // counts as one of the pairs.
    const int pairs = std::atoi(data.substr(pos + 5, 3).c_str());
    pos += 8;
    // A bad count or a record cut short stops loading, and every later glyph stays empty.
    if (pairs < 1 || pos + 2 * static_cast<std::size_t>(pairs) > data.size()) break;
    StrokeGlyph& glyph = font[static_cast<std::size_t>(g)];
    const double left = data[pos] - 'R';
    const double right = data[pos + 1] - 'R';
    // Example: bearings 'I' and '[' give left -9 and right 9, so the advance is 18/21 ≈ 0.857.
    glyph.advance = (right - left) / kCapHeight;
    std::vector<Point> stroke;
    for (int k = 1; k < pairs; ++k) {
      const char a = data[pos + 2 * static_cast<std::size_t>(k)];
      const char b = data[pos + 2 * static_cast<std::size_t>(k) + 1];
      if (a == ' ' && b == 'R') {
        // Strokes of a single point are dropped, so a pen lift right after another pen lift adds
        // no empty stroke.
        if (stroke.size() > 1) glyph.strokes.push_back(stroke);
        stroke.clear();
        continue;
      }
      // x is measured from the left bearing, and y is flipped so that up is positive: Hershey y =
      // -12 maps to (9 + 12)/21 = 1, the cap height, and y = 9 maps to 0.
      stroke.push_back({(a - 'R' - left) / kCapHeight, (kBaseLine - (b - 'R')) / kCapHeight});
    }
    if (stroke.size() > 1) glyph.strokes.push_back(stroke);
    pos += 2 * static_cast<std::size_t>(pairs);
  }
  return font;
}

const StrokeFont& latin_font() {
  // Loaded on the first call only; later calls return the same table.
  static const StrokeFont font = load_jhf("futural.jhf");
  return font;
}

const StrokeFont& greek_font() {
  static const StrokeFont font = load_jhf("greek.jhf");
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
  // The unsigned cast makes bytes above 127 out of range rather than negative. Example: 'A' (65)
  // gives index 33, while 0xC3 gives 163 and falls back to '?'.
  int index = static_cast<unsigned char>(ch) - kFirstChar;
  if (index < 0 || index >= kGlyphs) index = '?' - kFirstChar;
  return font[static_cast<std::size_t>(index)];
}

double stroke_advance(std::string_view text, bool greek) {
  double width = 0.0;
  for (char ch : text) width += stroke_glyph(ch, greek).advance;
  return width;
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
  // Reached only for a value outside the three listed fonts.
  return "Nimbus Sans";
}

std::string greek_utf8(std::string_view latin) {
  std::string out;
  for (char ch : latin) {
    if (ch >= 'A' && ch <= 'Z') {
      // Example: "b" becomes β and "W" becomes Ω.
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
  // At size 1000, cairo's extents come out in thousandths of an em, and callers divide by 1000.
  cairo_set_font_size(cr_, 1000.0);
}

double DeviceFontMetrics::em_per_cap(DeviceFont font) {
  double& value = em_per_cap_[static_cast<int>(font)];
  // Zero marks a font that has not been measured yet; its first query fills the entry.
  if (value == 0.0) {
    select(font);
    cairo_text_extents_t extents;
    cairo_text_extents(cr_, "H", &extents);
    // Example: an H 720 units high gives 1000/720 ≈ 1.389 em per cap height. A font without ink
    // for H falls back to 1.4.
    value = extents.height > 0.0 ? 1000.0 / extents.height : 1.4;
  }
  return value;
}

double DeviceFontMetrics::advance(DeviceFont font, std::string_view utf8) {
  const double em = em_per_cap(font);
  // em_per_cap selects the font only when the value is not cached, so selecting here makes sure
  // the requested face is the current one.
  select(font);
  const std::string text(utf8);
  cairo_text_extents_t extents;
  cairo_text_extents(cr_, text.c_str(), &extents);
  // Example: x_advance 556 with em 1.389 gives 0.772 cap heights.
  return extents.x_advance / 1000.0 * em;
}

}  // namespace quorim::kit
