// The kit object: warnings and refused values, the numbering of its files,
// and the visible effects that the plot pass relies on.
#include "kit/plot/plot.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "files/file_versions.h"
#include "tests/kit/scratch_directory.h"

namespace quorim::kit {
namespace {

namespace fs = std::filesystem;

using testing::read_file;

// Counts newline characters, so each message in the log counts as one line; a last line without a
// newline would not be counted.
int count_lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Starts inverted (left and bottom huge, right and top tiny) so that the first added point sets
// all four sides; a box that gets no points keeps these sentinel values.
struct Box {
  double left = 1e300, bottom = 1e300, right = -1e300, top = -1e300;
  void add(Point p) {
    left = std::min(left, p.x), right = std::max(right, p.x);
    bottom = std::min(bottom, p.y), top = std::max(top, p.y);
  }
};

// The box of the primitives from `first` on.
Box box_of(const Page& page, std::size_t first) {
  Box box;
  // Only the items appended since `first` are measured, so callers record items.size() before
  // drawing and get the box of just that drawing.
  for (std::size_t i = first; i < page.items.size(); ++i) {
    std::visit(
        [&](const auto& item) {
          // A text run adds only its origin, not its extent; every other primitive type must have
          // a `points` member, and all of its points are added.
          if constexpr (std::is_same_v<std::decay_t<decltype(item)>, TextRun>) {
            box.add(item.origin);
          } else {
            for (const Point& p : item.points) box.add(p);
          }
        },
        page.items[i]);
  }
  return box;
}

// The tests use bare file names and paths under dir_ for the same files, so they rely on the
// scratch directory being the working directory.
class PlotTest : public testing::ScratchDirectoryTest {
 protected:
  PlotTest() : ScratchDirectoryTest("quorim_plot_") {}

  // A plot set up as the plot pass sets it up, warnings into quorim.log.
  void open(Plot& plot, const std::string& format = "PNG ", const std::string& file = "page.png") {
    // Format, file and page size come before disini, and errmod and pagorg after it; the page test
    // further down shows that page sizes given after disini are ignored.
    plot.metafl(format);
    plot.setfil(file);
    plot.page(2970, 2099);
    plot.scrmod("REVERS");
    plot.errdev("FILE");
    plot.errfil("quorim.log");
    plot.disini();
    plot.errmod("PROTOCOL", "OFF");
    plot.pagorg("BOTTOM");
  }
  // Only the x limits can be chosen, so a test can pass equal ones; y always runs from 0 to 100.
  // setscl is called before graf, so graf's 0..1 arguments do not become the axis limits.
  void axes(Plot& plot, double x_low = 0, double x_high = 10) {
    plot.axspos(300, 300);
    plot.axslen(1000, 1000);
    const double xs[] = {x_low, x_high}, ys[] = {0, 100};
    plot.setscl(xs, 2, "X");
    plot.setscl(ys, 2, "Y");
    plot.graf(0, 1, 0, 1, 0, 1, 0, 1);
  }
  // Read through dir_, so the result is the same whatever file name the log was opened under.
  std::string log() const { return read_file(dir_ / "quorim.log"); }
};

TEST_F(PlotTest, TheMessageFileIsCreatedAtTheFirstWarningAndKept) {
  Plot plot;
  open(plot);
  axes(plot);
  const double x[] = {1, 2}, y[] = {10, 20};
  plot.curve(x, y, 2);
  plot.setclr(15);
  plot.endgrf();
  plot.disfin();
  // With no warning and the closing protocol off, the message file is never created.
  EXPECT_FALSE(fs::exists("quorim.log"));  // no warning, no file, no protocol

  Plot second;
  open(second);
  axes(second);
  // One point and, at the next call, zero points each add one warning line, which gives the count
  // of 2.
  second.curve(x, y, 1);  // one point: no curve
  ASSERT_TRUE(fs::exists("quorim.log"));
  EXPECT_NE(log().find("curve"), std::string::npos);
  second.curve(x, y, 0);
  EXPECT_EQ(count_lines(log()), 2);
  EXPECT_EQ(second.messages().file_written(), "quorim.log");

  // A later kit object finds the file taken and numbers its own.
  Plot third;
  open(third);
  // A negative colour is refused with a warning; since quorim.log already exists, this object
  // writes quorim_1.log, and the first file keeps its two lines.
  third.setclr(-5);
  EXPECT_EQ(third.messages().file_written(), "quorim_1.log");
  EXPECT_EQ(count_lines(log()), 2);
  EXPECT_NE(read_file("quorim_1.log").find("setclr"), std::string::npos);
}

TEST_F(PlotTest, EqualAxisLimitsAreWidenedByOneWithAWarning) {
  Plot plot;
  open(plot);
  // Limits 5 and 5 are widened by one on each side, so the x axis runs from 4 to 6.
  axes(plot, 5.0, 5.0);
  EXPECT_NE(log().find("equal limits of the x axis"), std::string::npos);
  // The x axis runs from 4 to 6: 4 lies on it, 3.9 outside.
  const int lines = count_lines(log());
  // A symbol outside the axis range adds one warning line; the ends 4 and 6 lie on the axis and
  // add none.
  plot.rlsymb(21, 4.0, 50.0);
  plot.rlsymb(21, 6.0, 50.0);
  EXPECT_EQ(count_lines(log()), lines);
  plot.rlsymb(21, 3.9, 50.0);
  EXPECT_EQ(count_lines(log()), lines + 1);
  plot.endgrf();

  // Equal ends given to graf itself are widened the same way.
  plot.reset("SETSCL");
  // y is given from 3 to 3 with step -1; resetting SETSCL makes graf's own ends count, and they
  // are widened like setscl's.
  plot.graf(0, 10, 0, 2, 3, 3, 3, -1);
  EXPECT_NE(log().find("equal limits of the y axis"), std::string::npos);
}

TEST_F(PlotTest, ValuesOutOfRangeAreRefusedAndTheSettingIsKept) {
  Plot plot;
  open(plot);
  // Colour 4 (drawn as Rgb{170,0,0}) and width 3 stay in force after every refused call below, as
  // the line drawn next shows.
  plot.setclr(4);
  plot.linwid(3);
  plot.setclr(99);        // no colour of the table
  plot.setclr(16777215);  // just below the explicit colours
  plot.linwid(0);
  plot.shdpat(7);
  plot.line(0, 0, 100, 100);
  const auto& line = std::get<Polyline>(plot.current_page().items.back());
  EXPECT_EQ(line.colour, (Rgb{170, 0, 0}));
  EXPECT_EQ(line.width, 3.0);

  // Values from 16777216 up are explicit colours: subtracting 16777216 leaves 10 + 256*20 +
  // 65536*30, whose bytes from the lowest up give red 10, green 20, blue 30.
  plot.setclr(16777216 + 10 + 256 * 20 + 65536 * 30);  // explicit colour
  plot.rectan(0, 0, 10, 10);
  EXPECT_EQ(std::get<Polyline>(plot.current_page().items.back()).colour, (Rgb{10, 20, 30}));

  // height(0) and hsymbl(-1) are refused, so the symbol size stays 12 and the dot drawn below is
  // 12 wide, within 0.5.
  plot.height(30);
  plot.height(0);
  plot.hsymbl(12);
  plot.hsymbl(-1);
  plot.symbol(24, 100, 100);  // no such symbol: nothing drawn
  plot.symbol(21, 100, 100);
  // Measures only the last item, the one symbol 21 drew; symbol 24 added nothing.
  const Box dot = box_of(plot.current_page(), plot.current_page().items.size() - 1);
  EXPECT_NEAR(dot.right - dot.left, 12.0, 0.5);

  const std::string text = log();
  for (const char* operation : {"setclr: colour 99", "setclr: colour 16777215", "linwid", "shdpat",
                                "height", "hsymbl", "symbol 24"}) {
    EXPECT_NE(text.find(operation), std::string::npos) << operation;
  }
  // Exactly seven lines: one per refused call, none for the accepted ones.
  EXPECT_EQ(count_lines(text), 7);

  // Set-up values after disini, and a page side below 1, keep the page.
  plot.page(100, 100);
  // page(100, 100) came after disini and was ignored, so the size is still the one open() set.
  std::int32_t w = 0, h = 0;
  plot.getpag(w, h);
  EXPECT_EQ(w, 2970);
  EXPECT_EQ(h, 2099);
  plot.disfin();
  // After disfin the page can be set again, but a side of 0 is refused and the height stays 2099.
  plot.page(0, 500);
  plot.getpag(w, h);
  EXPECT_EQ(h, 2099);
  EXPECT_NE(log().find("page side below 1"), std::string::npos);
}

TEST_F(PlotTest, PlotFilesAreNumberedAndTheProtocolObeysErrmod) {
  // A one-byte page.png already exists, so the plot goes to page_1.png and the old file keeps its
  // content.
  std::ofstream("page.png").put('x');
  Plot plot;
  plot.metafl("PNG ");
  plot.setfil("page.png");
  plot.winsiz(300, 212);
  plot.errdev("FILE");
  plot.errfil("quorim.log");
  plot.disini();  // the closing protocol is on by default
  plot.disfin();
  EXPECT_EQ(plot.file_written(), "page_1.png");
  EXPECT_EQ(read_file("page.png"), "x");
  EXPECT_NE(log().find("page_1.png"), std::string::npos);

  // The same object opened again takes the next number; with the protocol off, the log keeps the
  // single protocol line.
  plot.disini();
  plot.errmod("PROTOCOL", "OFF");
  plot.disfin();
  EXPECT_EQ(plot.file_written(), "page_2.png");
  EXPECT_EQ(count_lines(log()), 1);
}

// No free name for a plot file or for the message file ends nothing: the
// kit tells its caller, writes no file and goes on.
TEST_F(PlotTest, NoFreeNameIsToldAndTheKitGoesOn) {
  for (const char* name : {"page.png", "quorim.log"}) {
    // Fills versions 0 to 9999 of both names; the count of 20000 checked below shows that each n
    // gives a distinct name, and page.png itself is among them.
    for (int n = 0; n <= 9999; ++n) std::ofstream(files::numbered_file_name(name, n)).put('x');
  }
  std::vector<std::string> told;
  Plot plot;
  plot.set_no_free_log_name_handler([&](const std::string& text) { told.push_back(text); });
  open(plot);
  // Two warnings, yet the handler is told only once, as the single entry in `told` shows.
  plot.setclr(99);  // two warnings, for a message file without a free name
  plot.setclr(98);
  plot.disfin();
  EXPECT_TRUE(plot.no_free_file_name());
  EXPECT_EQ(plot.file_written(), "");
  EXPECT_EQ(plot.file_not_written(), "");
  EXPECT_EQ(told, std::vector<std::string>{"More than 9999 file versions!"});
  EXPECT_EQ(names().size(), 20000u);
  EXPECT_EQ(read_file("page.png"), "x");

  // Freeing a number in the middle is enough: the next disfin finds page_17.png, not only a name
  // after the highest.
  fs::remove("page_17.png");
  plot.disini();
  plot.disfin();
  EXPECT_FALSE(plot.no_free_file_name());
  EXPECT_EQ(plot.file_written(), "page_17.png");

  // Without a handler the text goes to standard error, as the warnings then do.
  MessageLog messages;
  // With no handler, the no-free-name text reaches standard error once, before the first warning,
  // and each warning follows on its own line.
  messages.to_file("quorim.log");
  ::testing::internal::CaptureStderr();
  messages.write("Warning: one");
  messages.write("Warning: two");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "More than 9999 file versions!\nWarning: one\nWarning: two\n");
}

TEST(MessageLog, TheDefaultFatalHandlerEndsTheProcessWithStatusOne) {
  // default_fatal_handler() returns a callable; calling it must end the process with status 1 and
  // print the message.
  EXPECT_EXIT(default_fatal_handler()("csrpos: no plot window is open"),
              ::testing::ExitedWithCode(1), "csrpos: no plot window is open");
}

TEST_F(PlotTest, ReversedModeDrawsTheTablesWhiteBlackOnWhite) {
  for (const bool reversed : {false, true}) {
    Plot plot;
    plot.scrmod(reversed ? "REVERS" : "NORMAL");
    plot.disini();
    plot.setclr(15);
    plot.line(0, 0, 10, 10);
    // Reversed mode swaps only background and colour 15: the background is white and colour 15
    // black, the other way round in normal mode, while colour 7 is Rgb{170,170,170} in both.
    EXPECT_EQ(plot.current_page().background, reversed ? (Rgb{255, 255, 255}) : (Rgb{0, 0, 0}));
    EXPECT_EQ(std::get<Polyline>(plot.current_page().items.back()).colour,
              reversed ? (Rgb{0, 0, 0}) : (Rgb{255, 255, 255}));
    plot.setclr(7);
    plot.line(0, 0, 10, 10);
    EXPECT_EQ(std::get<Polyline>(plot.current_page().items.back()).colour, (Rgb{170, 170, 170}));
  }
}

TEST_F(PlotTest, TransparencyActsOnPngAndGifOnly) {
  struct Case {
    const char* format;
    const char* file;
  };
  for (const Case& c :
       {Case{"PNG ", "page.png"}, Case{"GIF ", "page.gif"}, Case{"BMP ", "page.bmp"}}) {
    SCOPED_TRACE(c.format);
    Plot plot;
    plot.metafl(c.format);
    plot.setfil(c.file);
    plot.winsiz(200, 141);
    plot.scrmod("REVERS");
    // Both transparency modes are switched on for every format, so BMP shows that neither acts
    // there.
    plot.gifmod("ON", "TRANSPARENCY");
    plot.pngmod("ON", "TRANSPARENCY");
    plot.disini();
    plot.errmod("PROTOCOL", "OFF");
    plot.pagorg("BOTTOM");
    plot.setclr(4);
    plot.shdpat(16);
    plot.rectan(1000, 700, 500, 500);
    plot.disfin();
    const std::string bytes = read_file(c.file);
    ASSERT_FALSE(bytes.empty());
    if (std::string(c.format) == "PNG ") {
      cairo_surface_t* image = cairo_image_surface_create_from_png(c.file);
      ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
      const auto* data = cairo_image_surface_get_data(image);
      const int stride = cairo_image_surface_get_stride(image);
      // Cairo's ARGB32 pixels are native-endian 32-bit words with alpha in the top byte, so
      // shifting by 24 gives the alpha.
      const auto pixel = [&](int x, int y) {
        return *reinterpret_cast<const std::uint32_t*>(data + y * stride + 4 * x);
      };
      EXPECT_EQ(pixel(0, 0) >> 24, 0u);       // background transparent
      // A point inside the filled square: full alpha and red 170, the colour 4 seen in the other
      // tests.
      EXPECT_EQ(pixel(85, 70), 0xFFAA0000u);  // the red square opaque
      cairo_surface_destroy(image);
    } else if (std::string(c.format) == "GIF ") {
      EXPECT_NE(bytes.find("\x21\xF9\x04\x01"), std::string::npos);  // transparent index given
    } else {
      // BMP: rows from the bottom, 24 bits, the first pixel white.
      const auto offset = static_cast<unsigned char>(bytes[10]);
      EXPECT_EQ(bytes.substr(offset, 3), std::string(3, '\xFF'));
    }
  }
}

TEST_F(PlotTest, DeviceFontsActOnTheirOwnDevices) {
  struct Case {
    const char* format;
    const char* font;  // "ps" or "win"
    bool text_runs;
  };
  // PostScript fonts give text runs on PDF, SVG and PS, and Windows fonts on WMF and CONS; on the
  // other formats the text is stroked.
  const Case cases[] = {{"PDF ", "ps", true},  {"SVG ", "ps", true},   {"PS  ", "ps", true},
                        {"HPGL", "ps", false}, {"PNG ", "ps", false},  {"WMF ", "win", true},
                        {"CONS", "win", true}, {"JAVA", "win", false}, {"TIFF", "win", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Plot plot;
    plot.metafl(c.format);
    plot.disini();
    if (std::string(c.font) == "ps") {
      plot.psfont("Helvetica-Narrow");
    } else {
      plot.winfnt("Arial");
    }
    plot.messag("Text", 100, 100);
    const auto& items = plot.current_page().items;
    ASSERT_FALSE(items.empty());
    // On a fresh page, the first item is the first primitive of the text.
    EXPECT_EQ(std::holds_alternative<TextRun>(items.front()), c.text_runs);
    plot.simplx();
    const std::size_t before = items.size();
    plot.messag("Text", 100, 100);
    // After simplx, every format strokes the text into polylines, whatever device font was set.
    EXPECT_TRUE(std::holds_alternative<Polyline>(items[before]));
  }
}

TEST_F(PlotTest, TextsHangFromTheirAnchorAndShapesTakeTheirCorners) {
  Plot plot;
  open(plot);
  plot.height(30);
  for (const char* justification : {"LEFT", "CENT", "RIGHT"}) {
    SCOPED_TRACE(justification);
    plot.txtjus(justification);
    const std::size_t first = plot.current_page().items.size();
    // At height 30 the tops of the capitals must lie at y 500 and their bottoms at 470, so the
    // anchor is the upper edge; the trailing blanks must not shift the centred or right-aligned
    // text.
    plot.messag("HEH  ", 1000, 500);  // trailing blanks do not count
    const Box box = box_of(plot.current_page(), first);
    EXPECT_NEAR(box.top, 500, 1.5);  // the upper edge of the capitals at y
    EXPECT_NEAR(box.bottom, 470, 1.5);
    const double centre = (box.left + box.right) / 2;
    const double want = std::string(justification) == "LEFT"   ? box.left
                        : std::string(justification) == "CENT" ? centre
                                                               : box.right;
    EXPECT_NEAR(want, 1000, 6.5);  // the glyphs' side bearings
  }
  plot.shdpat(16);
  std::size_t first = plot.current_page().items.size();
  // With the origin at the bottom, (100, 200) is the lower-left corner, so the top is 200 + 60 =
  // 260.
  plot.rectan(100, 200, 50, 60);  // lower left corner with the origin at the bottom
  Box box = box_of(plot.current_page(), first);
  EXPECT_EQ(box.left, 100);
  EXPECT_EQ(box.bottom, 200);
  EXPECT_EQ(box.top, 260);
  plot.shdpat(0);
  first = plot.current_page().items.size();
  // rndrec takes the upper-left corner: right = 1494 + 1466 = 2960 and bottom = 2089 - 480 = 1609.
  plot.rndrec(1494, 2089, 1466, 480, 2);  // upper left corner
  box = box_of(plot.current_page(), first);
  EXPECT_NEAR(box.left, 1494, 1e-9);
  EXPECT_NEAR(box.right, 2960, 1e-9);
  EXPECT_NEAR(box.top, 2089, 1e-9);
  EXPECT_NEAR(box.bottom, 1609, 1e-9);
}

TEST_F(PlotTest, LegendsStandInsideTheCornerOfTheAxisSystem) {
  // Under axes(), the checks place the axis system at x 300..1300 and y 300..1300; corner 7 must
  // put the legend in the upper right, corner 6 in the lower right.
  for (const int corner : {6, 7}) {
    SCOPED_TRACE(corner);
    Plot plot;
    open(plot);
    axes(plot);
    // Filled with 'x' to show that legini blanks 3 lines of 16 characters, the first 48.
    std::string buffer(300, 'x');
    plot.height(25);
    plot.legini(buffer, 3, 16);
    EXPECT_EQ(buffer.substr(0, 48), std::string(48, ' '));
    plot.legtit("");
    plot.legpat(-1, 1, 15, -1, -1, 1);
    plot.leglin(buffer, "omitted data", 1);
    plot.legpat(5, 1, -1, -1, -1, 2);
    plot.leglin(buffer, "initial curve(s)", 2);
    plot.legpat(-1, 1, -1, 4, 16, 3);
    plot.leglin(buffer, "curve  1", 3);
    EXPECT_EQ(buffer.substr(32, 16), "curve  1        ");
    plot.legpat(-1, 1, 30, -1, -1, 1);  // no symbol 30: the pattern stays
    EXPECT_NE(log().find("legpat"), std::string::npos);
    const std::size_t first = plot.current_page().items.size();
    plot.legend(buffer, corner);
    const Box box = box_of(plot.current_page(), first);
    EXPECT_LE(box.right, 1300.0);
    EXPECT_GT(box.right, 1200.0);
    if (corner == 7) {
      EXPECT_LE(box.top, 1300.0);
      EXPECT_GT(box.top, 1200.0);
    } else {
      EXPECT_GE(box.bottom, 300.0);
      EXPECT_LT(box.bottom, 400.0);
    }
    // The area pattern of line 3 in its own colour, the texts in the current one.
    bool red_area = false;
    for (std::size_t i = first; i < plot.current_page().items.size(); ++i) {
      if (const auto* area = std::get_if<FilledPolygon>(&plot.current_page().items[i])) {
        red_area = red_area || area->colour == Rgb{170, 0, 0};
      }
    }
    EXPECT_TRUE(red_area);
  }
}

TEST_F(PlotTest, AThickLegendLineEndsWhereTheAreaPatternsEnd) {
  Plot plot;
  open(plot);
  axes(plot);
  std::string buffer(300, ' ');
  plot.height(25);
  plot.legini(buffer, 2, 16);
  plot.legtit("");
  plot.legpat(0, 3, -1, -1, -1, 1);
  plot.leglin(buffer, "fitted curve(s)", 1);
  plot.legpat(-1, 1, -1, 4, 16, 2);
  plot.leglin(buffer, "curve  1", 2);
  const std::size_t first = plot.current_page().items.size();
  plot.legend(buffer, 7);
  const Polyline* line = nullptr;
  const FilledPolygon* area = nullptr;
  for (std::size_t i = first; i < plot.current_page().items.size(); ++i) {
    const Primitive& item = plot.current_page().items[i];
    // Keeps the last polyline of width 9, the width that legpat's thickness 3 produces here, and
    // the last filled polygon.
    if (const auto* p = std::get_if<Polyline>(&item); p && p->width == 9.0) line = p;
    if (const auto* p = std::get_if<FilledPolygon>(&item)) area = p;
  }
  ASSERT_NE(line, nullptr);
  ASSERT_NE(area, nullptr);
  Box ink, patch;
  for (const Point& p : line->points) ink.add(p);
  for (const Point& p : area->points) patch.add(p);
  // The line's round ends included.
  EXPECT_NEAR(ink.left - line->width / 2, patch.left, 1e-9);
  EXPECT_NEAR(ink.right + line->width / 2, patch.right, 1e-9);
}

}  // namespace
}  // namespace quorim::kit
