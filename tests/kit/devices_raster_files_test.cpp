// TIFF, GIF, BMP and PPM files of a raster image, read back by PIL (and
// tiffinfo).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>

#include "files/whole_file.h"
#include "kit/devices/cairo_device.h"
#include "kit/devices/raster_files.h"
#include "kit/page/page_items.h"
#include "tests/kit/devices_support.h"

namespace quorim::kit {
namespace {

using namespace devices_test;

RasterImage from_picture(const Picture& picture) {
  return {picture.width, picture.height, picture.rgba};
}

// 37 x 23 pixels (rows of an odd length pad BMP rows) in seven colours, in a
// pattern that tells rows and columns apart.
RasterImage seven_colours() {
  const Rgb colours[] = {{0, 0, 0},   {255, 255, 255}, {255, 0, 0},  {0, 128, 0},
                         {0, 0, 255}, {12, 34, 56},    {250, 200, 7}};
  RasterImage image{37, 23, {}};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // The index (3x + 5y + xy) mod 7 changes when x and y are swapped. For example, (1,0) gets
      // index 3 and (0,1) gets index 5.
      const Rgb c = colours[(x * 3 + y * 5 + x * y) % 7];
      // Pixels go row by row, four bytes each, all opaque.
      image.rgba.insert(image.rgba.end(), {c.r, c.g, c.b, 255});
    }
  }
  return image;
}

using Writer = bool (*)(const RasterImage&, int file);

// Gives write_gif, called here with two arguments, the Writer signature that a function pointer
// needs.
bool gif_without_transparency(const RasterImage& image, int file) { return write_gif(image, file); }

struct Format {
  const char* extension;
  Writer write;
  const char* pil_format;
};
// Each entry holds the extension, the writer, and the format name that PIL reports first.
const Format kFormats[] = {{"tif", write_tiff, "TIFF"},
                           {"gif", gif_without_transparency, "GIF"},
                           {"bmp", write_bmp, "BMP"},
                           {"ppm", write_ppm, "PPM"}};

TEST(DevicesRasterFiles, EveryFormatReadsBackPixelForPixel) {
  const auto dir = fresh_directory("raster");
  const RasterImage image = seven_colours();
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.extension);
    const auto path = dir / (std::string("image.") + format.extension);
    // Each writer runs inside write_whole_file, as it does in use.
    ASSERT_TRUE(files::write_whole_file(path.string(),
                                        [&](int file) { return format.write(image, file); }));
    Picture back;
    const std::string info = read_with_pil(path, back);
    EXPECT_EQ(info.rfind(std::string(format.pil_format) + " ", 0), 0u) << info;
    // The first " None" found is the last five characters, so PIL saw no transparency.
    EXPECT_EQ(info.find(" None"), info.size() - 5) << info;  // no transparency
    ASSERT_EQ(back.width, image.width);
    ASSERT_EQ(back.height, image.height);
    EXPECT_TRUE(back.rgba == image.rgba);
  }
  const std::string tiff = [&] {
    run("tiffinfo '" + (dir / "image.tif").string() + "'", dir / "tiffinfo.log");
    return read_text(dir / "tiffinfo.log");
  }();
  // The opaque TIFF carries three samples per pixel and uses LZW.
  EXPECT_NE(tiff.find("Image Width: 37 Image Length: 23"), std::string::npos) << tiff;
  EXPECT_NE(tiff.find("Samples/Pixel: 3"), std::string::npos) << tiff;
  EXPECT_NE(tiff.find("Compression Scheme: LZW"), std::string::npos) << tiff;
  // A failing test keeps its directory for inspection.
  if (!testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}

TEST(DevicesRasterFiles, AlphaIsKeptInTiffAndBlendedOverWhiteInBmpAndPpm) {
  const auto dir = fresh_directory("alpha");
  RasterImage image = seven_colours();
  // Byte 3 is the alpha of pixel 0. Pixel 40 is column 3 of row 1, because 40 = 37 + 3, and bytes
  // 160 to 162 hold its colour.
  image.rgba[3] = 0;             // pixel (0, 0): black, fully transparent
  image.rgba[4 * 40 + 3] = 128;  // pixel (3, 1)
  const Rgb c{image.rgba[160], image.rgba[161], image.rgba[162]};
  // Blends a component over white, rounded. For v = 0 and a = 128: (0 + 255 * 127 + 127) / 255 =
  // 127.
  auto over_white = [](int v, int a) { return (v * a + 255 * (255 - a) + 127) / 255; };

  ASSERT_TRUE(files::write_whole_file((dir / "a.tif").string(),
                                      [&](int file) { return write_tiff(image, file); }));
  Picture back;
  // The TIFF keeps four channels and every alpha value exactly.
  EXPECT_EQ(read_with_pil(dir / "a.tif", back).rfind("TIFF RGBA 37 23", 0), 0u);
  EXPECT_TRUE(back.rgba == image.rgba);
  run("tiffinfo '" + (dir / "a.tif").string() + "'", dir / "tiffinfo.log");
  const std::string tiff = read_text(dir / "tiffinfo.log");
  EXPECT_NE(tiff.find("Samples/Pixel: 4"), std::string::npos) << tiff;
  EXPECT_NE(tiff.find("Extra Samples: 1<unassoc-alpha>"), std::string::npos) << tiff;

  // BMP and PPM flatten alpha: a fully transparent pixel becomes white, and a half-transparent one
  // becomes the blend.
  for (const char* extension : {"bmp", "ppm"}) {
    SCOPED_TRACE(extension);
    const auto path = dir / (std::string("a.") + extension);
    ASSERT_TRUE(extension[0] == 'b'
                    ? files::write_whole_file(path.string(),
                                              [&](int file) { return write_bmp(image, file); })
                    : files::write_whole_file(path.string(),
                                              [&](int file) { return write_ppm(image, file); }));
    read_with_pil(path, back);
    ASSERT_EQ(back.rgba.size(), image.rgba.size());
    EXPECT_EQ(back.at(0, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(back.at(3, 1), (Rgb{static_cast<std::uint8_t>(over_white(c.r, 128)),
                                  static_cast<std::uint8_t>(over_white(c.g, 128)),
                                  static_cast<std::uint8_t>(over_white(c.b, 128))}));
    // Pixel (5,7) is at index 7 * 37 + 5.
    const std::size_t p = 4 * (7 * 37 + 5);  // an opaque pixel stays as it is
    EXPECT_EQ(back.at(5, 7), (Rgb{image.rgba[p], image.rgba[p + 1], image.rgba[p + 2]}));
  }
  if (!testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}

TEST(DevicesRasterFiles, GifMarksTheBackgroundTransparentWhenAsked) {
  const auto dir = fresh_directory("gif_transparent");
  RasterImage image = seven_colours();
  // Pixel 10 is made transparent, so it counts as well as every white pixel.
  image.rgba[4 * 10 + 3] = 0;  // a transparent pixel of another colour
  const Rgb background{255, 255, 255};
  ASSERT_TRUE(files::write_whole_file(
      (dir / "t.gif").string(), [&](int file) { return write_gif(image, file, background); }));
  Picture back;
  const std::string info = read_with_pil(dir / "t.gif", back);
  // "P" is palette mode, and the transparency is reported in place of None.
  EXPECT_EQ(info.rfind("GIF P 37 23 ", 0), 0u) << info;
  EXPECT_EQ(info.find(" None"), std::string::npos) << info;
  ASSERT_EQ(back.rgba.size(), image.rgba.size());
  std::size_t transparent = 0;
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    const Rgb c{image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
    if (c == background || image.rgba[i + 3] == 0) {
      ++transparent;
      EXPECT_EQ(back.rgba[i + 3], 0) << "pixel " << i / 4;
    } else {
      EXPECT_EQ(back.rgba[i + 3], 255) << "pixel " << i / 4;
      EXPECT_EQ((Rgb{back.rgba[i], back.rgba[i + 1], back.rgba[i + 2]}), c) << "pixel " << i / 4;
    }
  }
  // White is one of seven colours over 851 pixels, about 121 of them, so more than 100 transparent
  // pixels are expected.
  EXPECT_GT(transparent, 100u);
  if (!testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}

TEST(DevicesRasterFiles, TransparentGifShowsEdgesInTheirOwnColourAndKeepsThinDots) {
  const auto dir = fresh_directory("gif_edges");
  // A transparent page with a dotted line of the narrowest width, as a grid
  // is drawn, and a thick red line whose edges are anti-aliased.
  Page page;
  page.transparent = true;
  // A dotted line of width 1 with pattern on 1, off 20, so one dot every 21 page units, and a red
  // line of width 20.
  add_polyline(page.items, {{100, 1000}, {2800, 1000}}, kBlue, 1.0, {1.0, 20.0});
  add_polyline(page.items, {{100, 1500}, {2800, 1700}}, kRed, 20.0);
  const RasterImage image = render_raster(page, 853, 603);
  ASSERT_TRUE(files::write_whole_file((dir / "page.gif").string(), [&](int file) {
    return write_gif(image, file, Rgb{255, 255, 255});
  }));
  Picture back;
  read_with_pil(dir / "page.gif", back);
  ASSERT_EQ(back.rgba.size(), image.rgba.size());
  // Every pixel shown is of a colour drawn, none paled towards the white
  // of the page.
  std::size_t red = 0;
  // Every visible pixel must be exactly red or blue; an edge shade paled towards white fails.
  for (std::size_t i = 0; i < back.rgba.size(); i += 4) {
    if (back.rgba[i + 3] == 0) continue;
    const Rgb c{back.rgba[i], back.rgba[i + 1], back.rgba[i + 2]};
    red += c == kRed;
    EXPECT_TRUE(c == kRed || c == kBlue) << int{c.r} << "," << int{c.g} << "," << int{c.b};
  }
  EXPECT_GT(red, 2000u);
  // Almost every dot of the dotted line leaves a pixel.
  const double scale = 853.0 / 2970.0;
  // The page is 2970 by 2099 units drawn on 853 by 603 pixels, with y counted from the bottom.
  // Page height 1000 gives row (2099 - 1000) * 0.2872, about 315.
  const int row = static_cast<int>((2099 - 1000) * scale);
  int dots = 0, shown = 0;
  // Each dot is found by any nonzero alpha in the 3 by 3 pixels around where it falls.
  for (double x = 100; x <= 2800; x += 21, ++dots) {
    const int column = static_cast<int>(x * scale);
    bool found = false;
    for (int y = row - 1; y <= row + 1; ++y) {
      for (int dx = -1; dx <= 1; ++dx) found = found || back.rgba[4 * (y * 853 + column + dx) + 3];
    }
    shown += found;
  }
  EXPECT_GT(shown, dots * 95 / 100) << shown << " of " << dots;
  if (!testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}

TEST(DevicesRasterFiles, EveryFormatGetsTheSamePermissions) {
  const auto dir = fresh_directory("permissions");
  // With a mask of 022, each file must come out as 0644, whatever writer made it.
  const mode_t old_mask = umask(022);
  const RasterImage image = seven_colours();
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.extension);
    const auto path = dir / (std::string("image.") + format.extension);
    ASSERT_TRUE(files::write_whole_file(path.string(),
                                        [&](int file) { return format.write(image, file); }));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
  }
  ASSERT_TRUE(files::write_whole_file((dir / "transparent.gif").string(), [&](int file) {
    return write_gif(image, file, Rgb{255, 255, 255});
  }));
  struct stat info {};
  ASSERT_EQ(stat((dir / "transparent.gif").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  umask(old_mask);
  if (!testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}

TEST(DevicesRasterFiles, GifOfAnAntiAliasedPageKeepsItsColours) {
  const auto dir = fresh_directory("gif_page");
  const Picture page = reference_rendering(sample_page(), 853, 603);
  // Each colour is packed as r << 16 | g << 8 | b so that it can be counted once.
  std::vector<std::uint32_t> distinct;
  for (std::size_t i = 0; i < page.rgba.size(); i += 4) {
    distinct.push_back(page.rgba[i] << 16 | page.rgba[i + 1] << 8 | page.rgba[i + 2]);
  }
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  // More than 256 colours, so the GIF palette must merge some of them.
  ASSERT_GT(distinct.size(), 256u);  // the edges bring colours of their own

  ASSERT_TRUE(files::write_whole_file(
      (dir / "page.gif").string(), [&](int file) { return write_gif(from_picture(page), file); }));
  Picture back;
  read_with_pil(dir / "page.gif", back);
  ASSERT_EQ(back.rgba.size(), page.rgba.size());
  // The colours of the page itself come back exactly, the shades of the
  // edges nearly.
  const Rgb own[] = {kPageFill, kRed, kGreen, kBlue, kBlack, kTextColour, kRotatedTextColour};
  double worst = 0.0;
  double sum = 0.0;
  for (std::size_t i = 0; i < page.rgba.size(); i += 4) {
    const Rgb c{page.rgba[i], page.rgba[i + 1], page.rgba[i + 2]};
    const Rgb b{back.rgba[i], back.rgba[i + 1], back.rgba[i + 2]};
    // Colours of the page itself must come back exactly. The others may stray by at most 40 in RGB
    // distance, and by less than 0.5 on average.
    if (std::find(std::begin(own), std::end(own), c) != std::end(own)) {
      ASSERT_EQ(b, c) << "pixel " << i / 4;
    }
    const double d = std::sqrt(
        double((c.r - b.r) * (c.r - b.r) + (c.g - b.g) * (c.g - b.g) + (c.b - b.b) * (c.b - b.b)));
    worst = std::max(worst, d);
    sum += d;
  }
  EXPECT_LT(worst, 40.0);
  EXPECT_LT(sum / (page.rgba.size() / 4), 0.5);
  if (!testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}

TEST(DevicesRasterFiles, GifKeepsARareColourOfItsOwnAmongManyShades) {
  // 512 shades of grey-blue, 20 pixels each, then four pixels of orange:
  // the orange is the rarest colour but far from all others.
  RasterImage image{4, 2561, {}};
  // 512 shades of 20 pixels each fill 2560 rows of 4. The grey level is i / 20 / 2, and blue
  // alternates between 255 and 254 from one shade to the next.
  for (int i = 0; i < 512 * 20; ++i) {
    const auto v = static_cast<std::uint8_t>(i / 20 / 2);
    image.rgba.insert(image.rgba.end(), {v, v, static_cast<std::uint8_t>(255 - (i / 20) % 2), 255});
  }
  // Fills row 2560 with orange, up to 4 * 2561 pixels of 4 bytes.
  while (image.rgba.size() < 4u * 2561u * 4u)
    image.rgba.insert(image.rgba.end(), {255, 140, 0, 255});
  const auto dir = fresh_directory("gif_rare");
  ASSERT_TRUE(files::write_whole_file((dir / "rare.gif").string(),
                                      [&](int file) { return write_gif(image, file); }));
  Picture back;
  read_with_pil(dir / "rare.gif", back);
  ASSERT_EQ(back.rgba.size(), image.rgba.size());
  EXPECT_EQ(back.at(3, 2560), (Rgb{255, 140, 0}));
  if (!testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}

// A path in a directory that does not exist, an image one pixel short, and an empty image must
// each fail in every format.
TEST(DevicesRasterFiles, WritersRefuseWhatTheyCannotWrite) {
  const RasterImage good = seven_colours();
  RasterImage short_of_pixels = good;
  short_of_pixels.rgba.resize(good.rgba.size() - 4);
  const RasterImage empty;
  const std::string nowhere = "/nonexistent-directory/image";
  const auto dir = fresh_directory("refuse");
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.extension);
    EXPECT_FALSE(files::write_whole_file(nowhere + "." + format.extension,
                                         [&](int file) { return format.write(good, file); }));
    EXPECT_FALSE(files::write_whole_file(
        (dir / "short").string(), [&](int file) { return format.write(short_of_pixels, file); }));
    EXPECT_FALSE(files::write_whole_file((dir / "empty").string(),
                                         [&](int file) { return format.write(empty, file); }));
  }
  // Nothing of the failed writes stays in the directory.
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quorim::kit
