/*
 * Writes the page as a placeable Windows metafile built entirely in memory. write_wmf picks a
 * logical unit small enough that the page's larger side fits 16-bit coordinates, then walk_page
 * drives WmfDevice. The device turns each polyline, filled polygon and text run into records
 * appended to body_, flipping y so that plot y grows upwards. Pens, brushes and fonts are created
 * only when their settings change, each in the lowest free object slot, and the previous one is
 * deleted once its replacement is selected. bytes() then prepends the placeable header and the
 * metafile header, whose counts come from that walk.
 */
#include "kit/devices/wmf_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "files/whole_file.h"
#include "kit/devices/device.h"
#include "kit/page/dashes.h"

namespace quorim::kit {
namespace {

// Record functions.
constexpr std::uint16_t kEof = 0x0000;
constexpr std::uint16_t kSetBkMode = 0x0102;
constexpr std::uint16_t kSetPolyFillMode = 0x0106;
constexpr std::uint16_t kSetTextAlign = 0x012E;
constexpr std::uint16_t kSetTextColor = 0x0209;
constexpr std::uint16_t kSetWindowOrg = 0x020B;
constexpr std::uint16_t kSetWindowExt = 0x020C;
constexpr std::uint16_t kSelectObject = 0x012D;
constexpr std::uint16_t kDeleteObject = 0x01F0;
constexpr std::uint16_t kCreatePenIndirect = 0x02FA;
constexpr std::uint16_t kCreateBrushIndirect = 0x02FC;
constexpr std::uint16_t kCreateFontIndirect = 0x02FB;
constexpr std::uint16_t kPolygon = 0x0324;
constexpr std::uint16_t kPolyline = 0x0325;
constexpr std::uint16_t kTextOut = 0x0521;

constexpr std::uint16_t kTransparentBackground = 1;
constexpr std::uint16_t kOpaqueBackground = 2;
constexpr std::uint16_t kWinding = 2;
constexpr std::uint16_t kAlignLeftBaseline = 24;  // TA_LEFT | TA_BASELINE | TA_NOUPDATECP
constexpr std::uint16_t kPenSolidRound = 0x0000;  // PS_SOLID, round ends and joins
constexpr std::uint16_t kPenNull = 0x0005;
constexpr std::uint8_t kAnsiCharset = 0;
constexpr std::uint8_t kGreekCharset = 161;
constexpr std::uint8_t kSymbolCharset = 2;
// The most points that one Polyline or Polygon record is given. Longer lines are split, and longer
// polygons are cut.
constexpr std::size_t kMaxPoints = 32767;

// COLORREF order: red in the low byte, blue in the third.
std::uint32_t colorref(Rgb c) {
  return static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8 |
         static_cast<std::uint32_t>(c.b) << 16;
}

// Code points of a UTF-8 text; a malformed sequence counts as U+FFFD.
std::vector<char32_t> code_points(const std::string& utf8) {
  std::vector<char32_t> out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // A stray continuation byte or a lead of 11111xxx gets extra 4, which always fails.
    const std::size_t extra = lead < 0x80             ? 0
                              : (lead & 0xE0) == 0xC0 ? 1
                              : (lead & 0xF0) == 0xE0 ? 2
                              : (lead & 0xF8) == 0xF0 ? 3
                                                      : 4;
    // 0x3F >> extra keeps the lead byte's payload bits: 5 for two-byte sequences, 4 for three, 3
    // for four.
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    // A sequence cut short by the end fails. On failure only the lead byte is consumed. Example:
    // bytes C3 41 give U+FFFD, then 'A'.
    bool ok = extra < 4 && i + extra < utf8.size();
    for (std::size_t k = 1; ok && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      ok = (next & 0xC0) == 0x80;
      cp = cp << 6 | (next & 0x3F);
    }
    out.push_back(ok ? cp : 0xFFFD);
    i += ok ? extra + 1 : 1;
  }
  return out;
}

bool is_greek(char32_t cp) { return cp >= 0x0386 && cp <= 0x03CE; }

bool is_latin_letter(char32_t cp) {
  // Counts ASCII letters and U+00C0 to U+024F as Latin.
  return (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || (cp >= 0xC0 && cp <= 0x24F);
}

// The letter of the Symbol font that shows a Greek letter, or 0.
char symbol_letter(char32_t cp) {
  // Capitals from U+0391 and small letters from U+03B1, in the order of the
  // Greek alphabet (U+03A2 is unassigned, U+03C2 is the final sigma).
  static constexpr char kLetters[] = "ABGDEZHQIKLMNXOPR?STUFCYW";
  static constexpr char kSmall[] = "abgdezhqiklmnxoprVstufcyw";
  // Indexes each table by the distance from the first capital or first small letter.
  if (cp >= 0x0391 && cp <= 0x03A9 && cp != 0x03A2) return kLetters[cp - 0x0391];
  if (cp >= 0x03B1 && cp <= 0x03C9) return kSmall[cp - 0x03B1];
  if (cp == 0x03D5) return 'j';  // phi symbol
  return 0;
}

// The bytes of a run and the character set and face they need.  Greek
// without Latin letters goes into the Symbol font, which every Windows has
// and metafile readers know; Greek mixed with Latin letters into the Greek
// character set of the run's font (Windows-1253); anything else is
// Windows-1252.  Characters a set lacks become '?'.
struct EncodedText {
  std::string bytes;
  std::uint8_t charset = kAnsiCharset;
  bool symbol = false;
};

// Example: "α=1" has Greek and no Latin letter, so it goes to Symbol with '=' and '1' kept. "Δt"
// has a Latin letter, so it uses the Greek set, and Δ (U+0394) becomes 0x394 - 0x2D0 = 0xC4.
EncodedText encode(const std::vector<char32_t>& text) {
  const bool greek = std::any_of(text.begin(), text.end(), is_greek);
  EncodedText out;
  out.symbol = greek && std::none_of(text.begin(), text.end(), is_latin_letter);
  out.charset = out.symbol ? kSymbolCharset : greek ? kGreekCharset : kAnsiCharset;
  for (const char32_t cp : text) {
    if (out.symbol && is_greek(cp)) {
      const char letter = symbol_letter(cp);
      out.bytes += letter != 0 ? letter : '?';
    } else if (cp >= 0x20 && cp < 0x7F) {
      out.bytes += static_cast<char>(cp);
    } else if (greek && !out.symbol && cp == 0x0386) {
      out.bytes += static_cast<char>(0xA2);
    } else if (greek && !out.symbol && is_greek(cp)) {
      out.bytes += static_cast<char>(cp - 0x2D0);
    } else if (!greek && cp >= 0xA0 && cp <= 0xFF) {
      out.bytes += static_cast<char>(cp);
    } else {
      out.bytes += '?';
    }
  }
  return out;
}

// Falls back to Arial for a value outside the three enumerators.
const char* face_name(DeviceFont font) {
  switch (font) {
    case DeviceFont::helvetica:
      return "Helvetica";
    case DeviceFont::helvetica_narrow:
      return "Arial Narrow";
    case DeviceFont::arial:
      return "Arial";
  }
  return "Arial";
}

// Collects the metafile's records; the headers are made when the page ends.
class WmfDevice : public Device {
 public:
  // scale is logical units per plot unit. units_per_inch goes into the placeable header.
  WmfDevice(double scale, std::uint16_t units_per_inch)
      : scale_(scale), units_per_inch_(units_per_inch) {}

  // Keeps the page size for y() and bytes(). Sets the window to the page's extent, with the height
  // word before the width, selects winding fill, and draws the backdrop before any content.
  void begin_page(const Page& page) override {
    page_height_ = page.height;
    width_ = static_cast<std::int16_t>(std::lround(page.width * scale_));
    height_ = static_cast<std::int16_t>(std::lround(page.height * scale_));
    record(kSetWindowOrg, {0, 0});
    record(kSetWindowExt, {word(height_), word(width_)});
    record(kSetPolyFillMode, {kWinding});
    background_mode(kOpaqueBackground);
    record(kSetTextAlign, {kAlignLeftBaseline, 0});
    for (const FilledPolygon& area : page_backdrop(page)) draw(area);
  }
  void colour(Rgb) override {}  // pens, brushes and texts take the colour of their primitive
  void polyline(const Polyline& line) override { draw(line); }
  void polygon(const FilledPolygon& shape) override { draw(shape); }
  void text(const TextRun& run) override { draw(run); }
  // bytes() counts the body as it stands, so it is read after this record.
  void end_page() override { record(kEof, {}); }

  // Placeable header: key, handle, a bounding box from 0,0 to the page size, units an inch,
  // reserved words, and an XOR checksum of those ten words.
  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint16_t> head;
    head.push_back(0xCDD7);  // placeable header key 0x9AC6CDD7
    head.push_back(0x9AC6);
    head.push_back(0);  // handle
    head.push_back(0);  // bounding box: left, top, right, bottom
    head.push_back(0);
    head.push_back(word(width_));
    head.push_back(word(height_));
    head.push_back(units_per_inch_);
    head.push_back(0);  // reserved
    head.push_back(0);
    std::uint16_t checksum = 0;
    for (const std::uint16_t w : head) checksum ^= w;
    head.push_back(checksum);

    // The size in words covers the nine header words and the body. The object count is the number
    // of slots ever used, since slots_ only grows.
    const std::size_t total = 9 + body_.size();
    head.push_back(1);       // memory metafile
    head.push_back(9);       // header words
    head.push_back(0x0300);  // version
    head.push_back(static_cast<std::uint16_t>(total & 0xFFFF));
    head.push_back(static_cast<std::uint16_t>(total >> 16));
    head.push_back(static_cast<std::uint16_t>(slots_.size()));
    head.push_back(static_cast<std::uint16_t>(max_record_ & 0xFFFF));
    head.push_back(static_cast<std::uint16_t>(max_record_ >> 16));
    head.push_back(0);

    std::vector<std::uint8_t> out;
    out.reserve(2 * (head.size() + body_.size()));
    // Every word goes out least significant byte first.
    for (const std::vector<std::uint16_t>* words : {&std::as_const(head), &body_}) {
      for (const std::uint16_t w : *words) {
        out.push_back(static_cast<std::uint8_t>(w));
        out.push_back(static_cast<std::uint8_t>(w >> 8));
      }
    }
    return out;
  }

 private:
  // Keeps the low 16 bits, so negative coordinates go out in two's complement.
  static std::uint16_t word(long v) { return static_cast<std::uint16_t>(v); }

  std::int16_t x(double plot_x) const {
    return static_cast<std::int16_t>(std::clamp(std::lround(plot_x * scale_), -32768L, 32767L));
  }
  // Measures y from the page's top and clamps it to int16. Example: with scale 10 and a page 2000
  // high, plot y 50 becomes 19500.
  std::int16_t y(double plot_y) const {
    return static_cast<std::int16_t>(
        std::clamp(std::lround((page_height_ - plot_y) * scale_), -32768L, 32767L));
  }

  // A record holds its size in words (3 plus the parameters) as two words, low first, then the
  // function, then the parameters.
  void record(std::uint16_t function, const std::vector<std::uint16_t>& params) {
    const std::size_t size = 3 + params.size();
    max_record_ = std::max(max_record_, size);
    body_.push_back(static_cast<std::uint16_t>(size & 0xFFFF));
    body_.push_back(static_cast<std::uint16_t>(size >> 16));
    body_.push_back(function);
    body_.insert(body_.end(), params.begin(), params.end());
  }

  // Creates an object in the lowest free slot, selects it and deletes the
  // object it replaces.
  void replace(int& current, std::uint16_t function, const std::vector<std::uint16_t>& params) {
    // Example: with the pen in slot 0 and the brush in slot 1, a new pen takes slot 2 and is
    // selected; slot 0 is then deleted and freed for the next object. Creating before deleting
    // leaves the old object selected until its replacement is.
    std::size_t slot = 0;
    while (slot < slots_.size() && slots_[slot]) ++slot;
    if (slot == slots_.size()) slots_.push_back(false);
    slots_[slot] = true;
    record(function, params);
    record(kSelectObject, {static_cast<std::uint16_t>(slot)});
    if (current >= 0) {
      record(kDeleteObject, {static_cast<std::uint16_t>(current)});
      slots_[static_cast<std::size_t>(current)] = false;
    }
    current = static_cast<int>(slot);
  }

  void use_pen(std::uint16_t style, std::int16_t width, Rgb colour) {
    const std::uint32_t ref = colorref(colour);
    // pen_ of -1 forces the first pen; after that a pen is made only when style, width or colour
    // changes.
    if (pen_ >= 0 && style == pen_style_ && width == pen_width_ && ref == pen_colour_) return;
    // Pen parameters: style, the width as a point's x, a zero y, then the colour as two words.
    replace(pen_, kCreatePenIndirect,
            {style, word(width), 0, static_cast<std::uint16_t>(ref & 0xFFFF),
             static_cast<std::uint16_t>(ref >> 16)});
    pen_style_ = style;
    pen_width_ = width;
    pen_colour_ = ref;
  }

  void background_mode(std::uint16_t mode) {
    // background_mode_ starts at 0, which is neither mode, so the first call always records.
    if (mode == background_mode_) return;
    record(kSetBkMode, {mode});
    background_mode_ = mode;
  }

  void use_brush(Rgb colour) {
    const std::uint32_t ref = colorref(colour);
    if (brush_ >= 0 && ref == brush_colour_) return;
    replace(
        brush_, kCreateBrushIndirect,
        {0, static_cast<std::uint16_t>(ref & 0xFFFF), static_cast<std::uint16_t>(ref >> 16), 0});
    brush_colour_ = ref;
  }

  // The point count comes first, then each point as x and y in logical units.
  void points(std::uint16_t function, const std::vector<Point>& pts) {
    std::vector<std::uint16_t> params{static_cast<std::uint16_t>(pts.size())};
    for (const Point& p : pts) {
      params.push_back(word(x(p.x)));
      params.push_back(word(y(p.y)));
    }
    record(function, params);
  }

  void draw(const Polyline& line) {
    if (line.points.empty()) return;
    // A zero-width line still gets a pen one logical unit wide.
    const auto width =
        static_cast<std::int16_t>(std::clamp(std::lround(line.width * scale_), 1L, 32767L));
    use_pen(kPenSolidRound, width, line.colour);
    for (auto piece : dash_pieces(line.points, line.dash)) {
      // A piece of one point is doubled, so the pen's round end draws it as a dot.
      if (piece.size() == 1) piece.push_back(piece[0]);
      // Long lines go in parts that share their end points.
      for (std::size_t first = 0; first + 1 < piece.size(); first += kMaxPoints - 1) {
        const std::size_t last = std::min(piece.size(), first + kMaxPoints);
        points(kPolyline, std::vector<Point>(piece.begin() + static_cast<std::ptrdiff_t>(first),
                                             piece.begin() + static_cast<std::ptrdiff_t>(last)));
      }
    }
  }

  void draw(const FilledPolygon& shape) {
    if (shape.points.size() < 3) return;
    // Solid brushes do not depend on the background mode; opaque keeps
    // readers that wrongly blend filled shapes in transparent mode right.
    background_mode(kOpaqueBackground);
    // The null pen draws no outline, so only the brush fills the shape.
    use_pen(kPenNull, 1, shape.colour);
    use_brush(shape.colour);
    const std::size_t n = std::min(shape.points.size(), kMaxPoints);
    points(kPolygon, std::vector<Point>(shape.points.begin(),
                                        shape.points.begin() + static_cast<std::ptrdiff_t>(n)));
  }

  void draw(const TextRun& run) {
    const EncodedText encoded = encode(code_points(run.text));
    const std::string& text = encoded.bytes;
    if (text.empty()) return;
    // Escapement counts tenths of a degree, and fmod keeps it inside ±3599. Example: 450 degrees
    // gives 900.
    const auto escapement =
        static_cast<std::int16_t>(std::lround(std::fmod(run.angle, 360.0) * 10.0));
    const auto height =
        static_cast<std::int16_t>(std::clamp(std::lround(run.height * scale_), 1L, 32767L));

    // LOGFONT: height (negative: the character height without internal
    // leading), width, escapement, orientation, weight, then bytes for
    // italic, underline, strike-out, character set, output precision, clip
    // precision, quality, pitch and family, and the face name.
    std::vector<std::uint16_t> font{word(-height), 0, word(escapement), word(escapement), 400};
    // Italic, underline and strike-out are off, then come encode's character set and zeros for
    // precision, quality and pitch.
    std::vector<std::uint8_t> bytes{0, 0, 0, encoded.charset, 0, 0, 0, 0};
    const std::string face = encoded.symbol ? "Symbol" : face_name(run.font);
    bytes.insert(bytes.end(), face.begin(), face.end());
    bytes.push_back(0);
    // The face name with its terminating zero is padded to an even length, then packed two bytes
    // to a word, low first.
    if (bytes.size() % 2 != 0) bytes.push_back(0);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
      font.push_back(static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8));
    }
    background_mode(kTransparentBackground);  // no box behind the letters
    const std::uint32_t ref = colorref(run.colour);
    // The whole font description is compared, so a change of height, angle or character set also
    // makes a new font.
    if (font != font_params_) {
      replace(font_, kCreateFontIndirect, font);
      font_params_ = font;
    }
    // text_colour_ starts above any COLORREF this code makes, so the first text always sets its
    // colour.
    if (ref != text_colour_) {
      record(kSetTextColor,
             {static_cast<std::uint16_t>(ref & 0xFFFF), static_cast<std::uint16_t>(ref >> 16)});
      text_colour_ = ref;
    }
    // Byte count, then the bytes two to a word with a zero pad for odd lengths, then y before x.
    std::vector<std::uint16_t> params{static_cast<std::uint16_t>(text.size())};
    for (std::size_t i = 0; i < text.size(); i += 2) {
      const auto lo = static_cast<unsigned char>(text[i]);
      const auto hi = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
      params.push_back(static_cast<std::uint16_t>(lo | hi << 8));
    }
    params.push_back(word(y(run.origin.y)));
    params.push_back(word(x(run.origin.x)));
    record(kTextOut, params);
  }

  double scale_;
  std::uint16_t units_per_inch_;
  double page_height_ = 0.0;
  std::int16_t width_ = 0, height_ = 0;
  // Records that follow the headers, in words.
  std::vector<std::uint16_t> body_;
  std::size_t max_record_ = 9;
  // True where a slot holds a live object.
  std::vector<bool> slots_;
  // Slot of the selected pen, brush and font; -1 before the first one.
  int pen_ = -1;
  int brush_ = -1;
  int font_ = -1;
  std::uint16_t pen_style_ = 0;
  std::int16_t pen_width_ = 0;
  std::uint32_t pen_colour_ = 0;
  std::uint32_t brush_colour_ = 0;
  std::uint32_t text_colour_ = 0xFFFFFFFF;
  std::uint16_t background_mode_ = 0;
  std::vector<std::uint16_t> font_params_;
};

}  // namespace

bool write_wmf(const Page& page, int file) {
  const int largest = std::max(page.width, page.height);
  // A page with neither side positive writes nothing.
  if (largest <= 0) return false;
  // Logical units an inch: 2540 (0.01 mm) unless the page needs coarser ones.
  const long units_per_inch = std::min(2540L, 254L * 32767L / largest);
  if (units_per_inch < 1) return false;
  // An inch counts 254 plot units, so scale is logical units per plot unit: 10 at 2540 units an
  // inch.
  const double scale = static_cast<double>(units_per_inch) / 254.0;
  WmfDevice device(scale, static_cast<std::uint16_t>(units_per_inch));
  walk_page(page, device);
  return files::write_file_bytes(file, device.bytes());
}

}  // namespace quorim::kit
