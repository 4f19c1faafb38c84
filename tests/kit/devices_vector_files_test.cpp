// HP-GL, WMF and Java files of a page, read back by hp2xx, libwmf (wmf2svg
// then rsvg-convert) and javac/java, and compared with a reference rendering.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "files/whole_file.h"
#include "kit/devices/hpgl_file.h"
#include "kit/devices/java_file.h"
#include "kit/devices/wmf_file.h"
#include "kit/page/page_items.h"
#include "tests/kit/devices_support.h"

namespace quorim::kit {
namespace {

using namespace devices_test;

constexpr int kWidth = 853;
constexpr int kHeight = 603;

// The picture a reader made of the sample page, which covers `box` of it,
// matches the reference: the ink of every line and polygon colour lies where
// the reference has it (within `radius` pixels), and the texts stand at their
// places with their heights (their widths differ with the fonts).
void expect_like_reference(const Picture& picture, PageBox box, const Page& page, int radius) {
  ASSERT_GT(picture.width, 0);
  const Picture reference = reference_rendering(page, kWidth, kHeight);
  // The page fill covers the page and nothing else (hp2xx's fill reaches a
  // little beyond a polygon's edges).
  const PageBox filled = non_white_box(picture);
  EXPECT_NEAR(filled.x0, box.x0, radius);
  EXPECT_NEAR(filled.y0, box.y0, radius);
  EXPECT_NEAR(filled.x1, box.x1, radius);
  EXPECT_NEAR(filled.y1, box.y1, radius);

  for (const Rgb colour : {kRed, kGreen, kBlue, kBlack}) {
    const InkMismatch m = compare_ink(picture, box, reference, colour, radius);
    SCOPED_TRACE(testing::Message() << "colour " << int{colour.r} << "," << int{colour.g} << ","
                                    << int{colour.b} << ": " << m.picture_pixels << " pixels, "
                                    << m.reference_pixels << " in the reference");
    EXPECT_LT(m.missing_in_picture, 0.03);
    EXPECT_LT(m.extra_in_picture, 0.03);
  }

  const PageBox whole{0, 0, double(kWidth), double(kHeight)};
  {
    const PlotBox got = ink_box(picture, box, page, kTextColour);
    const PlotBox want = ink_box(reference, whole, page, kTextColour);
    ASSERT_FALSE(got.empty);
    ASSERT_FALSE(want.empty);
    EXPECT_NEAR(got.left, want.left, 16);
    EXPECT_NEAR(got.bottom, want.bottom, 8);
    EXPECT_NEAR(got.top, want.top, 10);
    EXPECT_NEAR(got.right - got.left, want.right - want.left, 0.3 * (want.right - want.left));
  }
  {
    // Turned by 90 degrees: the base line is the right edge.
    const PlotBox got = ink_box(picture, box, page, kRotatedTextColour);
    const PlotBox want = ink_box(reference, whole, page, kRotatedTextColour);
    ASSERT_FALSE(got.empty);
    ASSERT_FALSE(want.empty);
    EXPECT_NEAR(got.right, want.right, 8);
    EXPECT_NEAR(got.left, want.left, 10);
    EXPECT_NEAR(got.bottom, want.bottom, 12);
    EXPECT_NEAR(got.top - got.bottom, want.top - want.bottom, 0.3 * (want.top - want.bottom));
  }
}

TEST(DevicesVectorFiles, HpglDrawnByHp2xxMatchesTheReference) {
  const auto dir = fresh_directory("hpgl");
  const Page page = sample_page();
  const auto file = dir / "page.hpg";
  ASSERT_TRUE(files::write_whole_file(file.string(), [&](int fd) { return write_hpgl(page, fd); }));
  const std::string text = read_text(file);
  EXPECT_EQ(text.rfind("IN;", 0), 0u);
  EXPECT_NE(text.find("PM0;"), std::string::npos);
  EXPECT_NE(text.find("LBHEFT 42\x03"), std::string::npos);

  // 73 dots an inch make the 297 mm page 853 pixels wide; the plotter range
  // is given so that the picture is the page.
  const std::string range =
      " -x 0 -X " + std::to_string(4 * page.width) + " -y 0 -Y " + std::to_string(4 * page.height);
  ASSERT_EQ(run("hp2xx -q -m png -t -d 73" + range + " -f '" + (dir / "page.png").string() + "' '" +
                    file.string() + "'",
                dir / "hp2xx.log"),
            0)
      << read_text(dir / "hp2xx.log");
  // hp2xx adds a margin of about half the widest pen around the page.
  const Picture picture = read_png(dir / "page.png");
  const double width = 4.0 * page.width * 73 / 1016;
  const double height = 4.0 * page.height * 73 / 1016;
  const double margin_x = (picture.width - width) / 2;
  const double margin_y = (picture.height - height) / 2;
  EXPECT_GT(margin_x, 0.0);
  EXPECT_LT(margin_x, 6.0);
  // hp2xx draws its lines about two pixels wider than asked.
  expect_like_reference(picture, {margin_x, margin_y, margin_x + width, margin_y + height}, page,
                        3);
  if (!testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}

TEST(DevicesVectorFiles, WmfReadByLibwmfMatchesTheReference) {
  const auto dir = fresh_directory("wmf");
  const Page page = sample_page();
  const auto file = dir / "page.wmf";
  ASSERT_TRUE(files::write_whole_file(file.string(), [&](int fd) { return write_wmf(page, fd); }));

  // Placeable header: key, bounding box, and the checksum as the XOR of the
  // ten words before it.
  const std::string bytes = read_text(file);
  ASSERT_GT(bytes.size(), 40u);
  auto word = [&bytes](std::size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[2 * i]) |
                                 static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  };
  EXPECT_EQ(word(0) | word(1) << 16, 0x9AC6CDD7u);
  unsigned checksum = 0;
  for (std::size_t i = 0; i < 10; ++i) checksum ^= word(i);
  EXPECT_EQ(word(10), checksum);
  EXPECT_EQ(double(word(5)) / word(7), page.width / 254.0);       // right edge in units an inch
  EXPECT_EQ(2 * (word(14) | word(15) << 16), bytes.size() - 22);  // size in words

  // libwmf's SVG: the text at the left end of its base line, with the
  // run's height as its size.
  ASSERT_EQ(run("wmf2svg -o '" + (dir / "page.svg").string() + "' '" + file.string() + "'",
                dir / "wmf2svg.log"),
            0)
      << read_text(dir / "wmf2svg.log");
  const std::string svg = read_text(dir / "page.svg");
  const auto number_after = [&svg](const std::string& key, std::size_t from) {
    const std::size_t at = svg.find(key, from);
    return at == std::string::npos ? -1.0 : std::atof(svg.c_str() + at + key.size());
  };
  const double scale = number_after("<svg width=\"", 0) / page.width;
  EXPECT_NEAR(number_after("height=\"", svg.find("<svg")) / page.height, scale, 0.002);
  const std::size_t text = svg.rfind("<text", svg.find(">HEFT 42<"));
  ASSERT_NE(text, std::string::npos);
  EXPECT_NEAR(number_after("font-size:", text), 80 * scale, 0.01 * 80 * scale);
  std::istringstream matrix(svg.substr(svg.find("matrix(", text) + 7));
  double m[6];
  for (double& v : m) matrix >> v;
  EXPECT_NEAR(m[4], 1200 * scale, 0.5);
  EXPECT_NEAR(m[5], (page.height - 1600) * scale, 0.5);

  // libwmf's SVG fills every polyline (it leaves out "fill:none"), so the
  // picture comes from its GD renderer.
  ASSERT_EQ(run("wmf2gd -t png --maxwidth=" + std::to_string(kWidth) +
                    " --maxheight=" + std::to_string(kHeight) + " --maxpect -o '" +
                    (dir / "page.png").string() + "' '" + file.string() + "'",
                dir / "wmf2gd.log"),
            0)
      << read_text(dir / "wmf2gd.log");
  const Picture picture = read_png(dir / "page.png");
  EXPECT_EQ(picture.width, kWidth);
  expect_like_reference(picture, {0, 0, double(picture.width), double(picture.height)}, page, 2);
  if (!testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}

TEST(DevicesVectorFiles, WmfShowsGreekInTheSymbolFont) {
  const auto dir = fresh_directory("wmf_greek");
  Page page;
  // The background makes the picture cover the page (wmf2gd draws the extent
  // of what is drawn).
  page.background = kPageFill;
  add_text_run(page.items,
               {"\u0394\u03a3\u03a9 12", {500, 1000}, 150.0, 0.0, DeviceFont::arial, kBlack});
  const auto file = dir / "greek.wmf";
  ASSERT_TRUE(files::write_whole_file(file.string(), [&](int fd) { return write_wmf(page, fd); }));
  ASSERT_EQ(run("wmf2svg -o '" + (dir / "greek.svg").string() + "' '" + file.string() + "'",
                dir / "wmf2svg.log"),
            0);
  const std::string svg = read_text(dir / "greek.svg");
  const std::size_t text = svg.find(">DSW 12<");
  ASSERT_NE(text, std::string::npos) << svg;
  EXPECT_NE(svg.rfind("font-family:Symbol", text), std::string::npos);

  ASSERT_EQ(run("wmf2gd -t png --maxwidth=" + std::to_string(kWidth) +
                    " --maxheight=" + std::to_string(kHeight) + " --maxpect -o '" +
                    (dir / "greek.png").string() + "' '" + file.string() + "'",
                dir / "wmf2gd.log"),
            0);
  const Picture picture = read_png(dir / "greek.png");
  const PlotBox got =
      ink_box(picture, {0, 0, double(picture.width), double(picture.height)}, page, kBlack);
  const PlotBox want = ink_box(reference_rendering(page, kWidth, kHeight),
                               {0, 0, double(kWidth), double(kHeight)}, page, kBlack);
  ASSERT_FALSE(got.empty);
  EXPECT_NEAR(got.left, want.left, 20);
  EXPECT_NEAR(got.bottom, want.bottom, 10);
  EXPECT_NEAR(got.top, want.top, 15);
  EXPECT_NEAR(got.right - got.left, want.right - want.left, 0.3 * (want.right - want.left));
  if (!testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}

TEST(DevicesVectorFiles, JavaSourceCompilesAndDrawsThePage) {
  const auto dir = fresh_directory("java");
  Page page = sample_page();
  page.background = *page.fill;  // painted in place of the fill
  page.fill.reset();
  // More drawing than one method or class may hold: the thick line as 6,000
  // points, and 2,500 short lines of changing widths in the colour of the page.
  auto& zigzag = std::get<Polyline>(page.items[1]);
  std::vector<Point> dense;
  for (std::size_t i = 0; i + 1 < zigzag.points.size(); ++i) {
    const Point a = zigzag.points[i];
    const Point b = zigzag.points[i + 1];
    for (int k = 0; k < 3000; ++k) {
      dense.push_back({a.x + (b.x - a.x) * k / 3000.0, a.y + (b.y - a.y) * k / 3000.0});
    }
  }
  dense.push_back(zigzag.points.back());
  zigzag.points = dense;
  for (int i = 0; i < 2500; ++i) {
    add_polyline(page.items, {{150.0 + i % 100, 150}, {150.0 + i % 100, 155}}, kPageFill,
                 1.0 + i % 3);
  }

  const auto file = dir / "page.jav";
  ASSERT_TRUE(files::write_whole_file(file.string(), [&](int fd) { return write_java(page, fd); }));
  std::filesystem::copy_file(file, dir / "page.java");
  ASSERT_EQ(run("javac -d '" + dir.string() + "' '" + (dir / "page.java").string() + "'",
                dir / "javac.log"),
            0)
      << read_text(dir / "javac.log");
  // Without a size the picture is 853 pixels wide with the page's
  // proportions; no display is needed, not even a display that is unreachable.
  ASSERT_EQ(run("DISPLAY=:9999 java -cp '" + dir.string() + "' PlotPage '" +
                    (dir / "page.png").string() + "'",
                dir / "java.log"),
            0)
      << read_text(dir / "java.log");
  const Picture picture = read_png(dir / "page.png");
  EXPECT_EQ(picture.width, kWidth);
  EXPECT_EQ(picture.height, kHeight);
  expect_like_reference(picture, {0, 0, double(kWidth), double(kHeight)}, page, 2);
  if (!testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quorim::kit
