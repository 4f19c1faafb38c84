/*
 * Turns a page into the source of a Java program that redraws it with java.awt and saves it as a
 * PNG. JavaDevice records one statement per primitive or state change as walk_page calls it,
 * skipping colour and stroke calls equal to the last ones. source() writes the fixed helper text,
 * the page's constants and fonts, then spreads the statements over classes of part methods that
 * are called in order, so the Graphics2D state carries across them. begin_page must precede
 * source(), which reads the page it stored.
 */
#include "kit/devices/java_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <vector>

#include "files/whole_file.h"
#include "kit/devices/device.h"
#include "kit/support/decimal_text.h"

namespace quorim::kit {
namespace {

// These limits bound how big each generated method and class can grow; Java caps a method's
// bytecode at 64 KiB.
constexpr std::size_t kStatementsPerMethod = 400;
constexpr std::size_t kMethodsPerClass = 10;
// A literal is split once it passes this length; Java caps a string constant at 65535 bytes.
constexpr std::size_t kCharactersPerLiteral = 2000;

// This opens class PlotPage with main and its helpers. source() appends the constants, draw and
// the closing brace, so this text is not a complete class on its own. main paints PAGE_BACKGROUND
// and PAGE_FILL, skipping either when null, and then scales each axis to pixels separately before
// calling draw.
const char* const kMain = R"(// A plot page drawn with java.awt.
//   javac PlotPage.java && java PlotPage picture.png [width [height]]
import java.awt.BasicStroke;
import java.awt.Color;
import java.awt.Font;
import java.awt.Graphics2D;
import java.awt.GraphicsEnvironment;
import java.awt.RenderingHints;
import java.awt.geom.Path2D;
import java.awt.image.BufferedImage;
import java.io.File;
import java.util.Arrays;
import java.util.List;
import javax.imageio.ImageIO;

class PlotPage {
  // Before any field asks for the fonts, so that no display is needed.
  static {
    System.setProperty("java.awt.headless", "true");
  }

  public static void main(String[] args) throws Exception {
    if (args.length < 1 || args.length > 3) {
      System.err.println("usage: java PlotPage picture.png [width [height]]");
      System.exit(2);
    }
    int width = args.length > 1 ? Integer.parseInt(args[1]) : 853;
    int height = args.length > 2 ? Integer.parseInt(args[2])
                                 : (int) Math.round(width * PAGE_HEIGHT / PAGE_WIDTH);
    if (width < 1 || height < 1) {
      System.err.println("width and height must be positive");
      System.exit(2);
    }
    BufferedImage image = new BufferedImage(width, height, BufferedImage.TYPE_INT_ARGB);
    Graphics2D g = image.createGraphics();
    g.setRenderingHint(RenderingHints.KEY_ANTIALIASING, RenderingHints.VALUE_ANTIALIAS_ON);
    g.setRenderingHint(RenderingHints.KEY_TEXT_ANTIALIASING,
                       RenderingHints.VALUE_TEXT_ANTIALIAS_ON);
    g.setRenderingHint(RenderingHints.KEY_STROKE_CONTROL, RenderingHints.VALUE_STROKE_PURE);
    for (Color c : new Color[] {PAGE_BACKGROUND, PAGE_FILL}) {
      if (c == null) continue;
      g.setColor(c);
      g.fillRect(0, 0, width, height);
    }
    g.scale(width / PAGE_WIDTH, height / PAGE_HEIGHT);
    draw(g);
    g.dispose();
    if (!ImageIO.write(image, "png", new File(args[0]))) {
      System.err.println("cannot write " + args[0]);
      System.exit(1);
    }
  }

  // A path from "x y x y ..." in plot units, y downward.
  static Path2D.Double path(boolean closed, String... parts) {
    Path2D.Double p = new Path2D.Double();
    boolean first = true;
    for (String part : parts) {
      String[] v = part.trim().split(" +");
      for (int i = 0; i + 1 < v.length; i += 2) {
        double x = Double.parseDouble(v[i]);
        double y = Double.parseDouble(v[i + 1]);
        if (first) p.moveTo(x, y); else p.lineTo(x, y);
        first = false;
      }
    }
    if (closed) p.closePath();
    return p;
  }

  static BasicStroke stroke(float width, float... dash) {
    return new BasicStroke(width, BasicStroke.CAP_ROUND, BasicStroke.JOIN_ROUND, 10f,
                           dash.length == 0 ? null : dash, 0f);
  }

  private static final List<String> FAMILIES =
      Arrays.asList(GraphicsEnvironment.getLocalGraphicsEnvironment()
                        .getAvailableFontFamilyNames());

  // The first installed family of the list.
  static Font font(String... families) {
    for (String family : families) {
      if (FAMILIES.contains(family)) return new Font(family, Font.PLAIN, 1);
    }
    return new Font(Font.SANS_SERIF, Font.PLAIN, 1);
  }

  // Text with the left end of its base line at (x, y), y downward.
  static void text(Graphics2D g, Font font, String s, double x, double y, double size,
                   double degrees) {
    Graphics2D t = (Graphics2D) g.create();
    t.rotate(-Math.toRadians(degrees), x, y);
    t.setFont(font.deriveFont((float) size));
    t.drawString(s, (float) x, (float) y);
    t.dispose();
  }
)";

// Trailing zeros and a bare point are trimmed: text "1.50" becomes "1.5", "2.00" becomes "2", and
// "-0.00" becomes "0".
std::string number(double v) {
  std::string s = fixed_decimal(v, 2);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

std::string colour_literal(Rgb c) {
  return "new Color(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " +
         std::to_string(c.b) + ")";
}

// A Java string literal; characters outside printable ASCII as \u escapes,
// control characters as blanks.
std::string literal(const std::string& utf8) {
  std::string out = "\"";
  std::size_t i = 0;
  auto escape = [&out](unsigned unit) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", unit);
    out += buffer;
  };
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      // Quotes and backslashes get a backslash; bytes below 0x20 and 0x7F become blanks.
      if (lead == '"' || lead == '\\') out += '\\';
      out += lead < 0x20 || lead == 0x7F ? ' ' : static_cast<char>(lead);
      ++i;
      continue;
    }
    // The lead byte gives the count of continuation bytes. A stray continuation byte (0x80–0xBF)
    // or a byte above 0xF7 gets 4, which the check below rejects.
    const std::size_t extra = (lead & 0xE0) == 0xC0   ? 1
                              : (lead & 0xF0) == 0xE0 ? 2
                              : (lead & 0xF8) == 0xF0 ? 3
                                                      : 4;
    char32_t cp = lead & (0x3F >> extra);
    // The bound check ensures every continuation byte exists before any is read.
    bool ok = extra < 4 && i + extra < utf8.size();
    for (std::size_t k = 1; ok && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      ok = (next & 0xC0) == 0x80;
      cp = cp << 6 | (next & 0x3F);
    }
    // A malformed sequence yields U+FFFD and skips only its lead byte, so the next byte is
    // examined afresh.
    if (!ok) {
      escape(0xFFFD);
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      escape(0xD800 + ((cp - 0x10000) >> 10));
      escape(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      escape(cp);
    }
    i += extra + 1;
  }
  return out + "\"";
}

const char* font_families(DeviceFont font) {
  switch (font) {
    case DeviceFont::helvetica:
      return R"("Helvetica", "Nimbus Sans", "Arial", "Liberation Sans")";
    case DeviceFont::helvetica_narrow:
      return R"("Helvetica Narrow", "Nimbus Sans Narrow", "Arial Narrow", "Liberation Sans Narrow")";
    case DeviceFont::arial:
      return R"("Arial", "Liberation Sans", "Helvetica", "Nimbus Sans")";
  }
  // Any font value outside the switch falls back to Java's logical sans-serif family.
  return R"("SansSerif")";
}

// Collects the drawing statements; the class around them is written when the
// page ends.
class JavaDevice : public Device {
 public:
  // Only a pointer is kept, so the page must outlive every later call, source() included.
  void begin_page(const Page& page) override { page_ = &page; }
  void colour(Rgb c) override { set_colour(c); }
  void polyline(const Polyline& line) override { draw(line); }
  void polygon(const FilledPolygon& shape) override { draw(shape); }
  void text(const TextRun& run) override { draw(run); }
  void end_page() override {}

  // The whole source; none when it could not be made whole (a stream that
  // cannot grow takes no more and says so only in its state).
  std::optional<std::string> source() const {
    const Page& page = *page_;
    std::ostringstream out;
    out << kMain;
    out << "  static final double PAGE_WIDTH = " << page.width << ";\n";
    out << "  static final double PAGE_HEIGHT = " << page.height << ";\n";
    // The background, unless it is transparent, and the fill of the page.
    out << "  static final Color PAGE_BACKGROUND = "
        << (page.transparent ? std::string("null") : colour_literal(page.background)) << ";\n";
    out << "  static final Color PAGE_FILL = "
        << (page.fill ? colour_literal(*page.fill) : std::string("null")) << ";\n";
    out << "  static final Font[] FONTS = {\n";
    // The FONTS array is written in this order, and draw(TextRun) indexes it by the font's numeric
    // value.
    for (const DeviceFont f :
         {DeviceFont::helvetica, DeviceFont::helvetica_narrow, DeviceFont::arial}) {
      out << "    font(" << font_families(f) << "),\n";
    }
    out << "  };\n\n";
    const std::size_t per_class = kStatementsPerMethod * kMethodsPerClass;
    // This is a ceiling division: with 9001 statements and 4000 per class, there are 3 classes,
    // and the last holds 1001 statements in ceil(1001/400) = 3 methods. With no statements,
    // draw(g) is left empty.
    const std::size_t classes = (statements_.size() + per_class - 1) / per_class;
    out << "  static void draw(Graphics2D g) {\n";
    for (std::size_t c = 0; c < classes; ++c) out << "    PlotPage" << c << ".draw(g);\n";
    // This brace closes PlotPage, which kMain left open.
    out << "  }\n}\n";
    for (std::size_t c = 0; c < classes; ++c) {
      const std::size_t first = c * per_class;
      const std::size_t end = std::min(statements_.size(), first + per_class);
      const std::size_t methods = (end - first + kStatementsPerMethod - 1) / kStatementsPerMethod;
      out << "\nclass PlotPage" << c << " {\n  static void draw(Graphics2D g) {\n";
      for (std::size_t m = 0; m < methods; ++m) out << "    part" << m << "(g);\n";
      out << "  }\n";
      for (std::size_t m = 0; m < methods; ++m) {
        out << "\n  private static void part" << m << "(Graphics2D g) {\n";
        const std::size_t from = first + m * kStatementsPerMethod;
        const std::size_t to = std::min(end, from + kStatementsPerMethod);
        for (std::size_t s = from; s < to; ++s) out << "    " << statements_[s] << '\n';
        out << "  }\n";
      }
      out << "}\n";
    }
    if (!out) return std::nullopt;
    return out.str();
  }

 private:
  // The graphics state carries over from one method to the next, as they
  // run in order.
  void add(std::string statement) { statements_.push_back(std::move(statement)); }

  void set_colour(Rgb c) {
    std::string call = "g.setColor(" + colour_literal(c) + ");";
    // An identical call would change nothing, so it is not repeated.
    if (call == colour_) return;
    add(call);
    colour_ = call;
  }

  void set_stroke(const Polyline& line) {
    std::string call = "g.setStroke(PlotPage.stroke(" + number(std::max(line.width, 0.0)) + "f";
    // Dashes are used only when every length is finite and non-negative and the lengths sum to
    // more than 0. Otherwise the stroke is solid; for example, {2, −1} or {0, 0} give no dash
    // arguments.
    bool valid = true;
    double period = 0.0;
    for (const double d : line.dash) {
      if (!(d >= 0.0) || !std::isfinite(d)) valid = false;
      period += d;
    }
    if (valid && period > 0.0) {
      for (const double d : line.dash) call += ", " + number(d) + "f";
    }
    call += "));";
    // The full call, width included, is compared, so a change of width alone still emits a new
    // stroke.
    if (call == stroke_) return;
    add(call);
    stroke_ = call;
  }

  // Arguments "x y x y ..." of a path, in literals of limited length.
  std::string path_arguments(const std::vector<Point>& points) const {
    const Page& page = *page_;
    std::string args;
    std::string part;
    for (const Point& p : points) {
      // The length is checked before a point is added, so a literal may run one point past the
      // limit.
      if (part.size() > kCharactersPerLiteral) {
        args += ",\n        \"" + part + "\"";
        part.clear();
      }
      if (!part.empty()) part += ' ';
      // The y value is flipped because Java's y grows downward.
      part += number(p.x) + ' ' + number(page.height - p.y);
    }
    // The result starts with ", " so it follows the `closed` argument directly.
    return args + ", \"" + part + "\"";
  }

  void draw(const Polyline& line) {
    if (line.points.empty()) return;
    std::vector<Point> points = line.points;
    // A single point is repeated so the path has a segment to stroke.
    if (points.size() == 1) points.push_back(points[0]);
    set_stroke(line);
    add("g.draw(PlotPage.path(false" + path_arguments(points) + "));");
  }

  void draw(const FilledPolygon& shape) {
    if (shape.points.size() < 3) return;
    add("g.fill(PlotPage.path(true" + path_arguments(shape.points) + "));");
  }

  void draw(const TextRun& run) {
    if (run.text.empty()) return;
    // Text positions are flipped like path points, with y measured down from the page's top.
    add("PlotPage.text(g, PlotPage.FONTS[" + std::to_string(static_cast<int>(run.font)) + "], " +
        literal(run.text) + ", " + number(run.origin.x) + ", " +
        number(page_->height - run.origin.y) + ", " + number(run.height) + ", " +
        number(run.angle) + ");");
  }

  const Page* page_ = nullptr;
  std::vector<std::string> statements_;
  std::string colour_;
  std::string stroke_;
};

}  // namespace

bool write_java(const Page& page, int file) {
  JavaDevice device;
  walk_page(page, device);
  const std::optional<std::string> source = device.source();
  return source && files::write_file_bytes(file, *source);
}

}  // namespace quorim::kit
