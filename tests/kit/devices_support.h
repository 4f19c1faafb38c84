// Helpers of the plot-file device tests: a sample page, a reference
// rendering of a page, files read back by their real readers, and a
// comparison of pictures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/page/page.h"

namespace quorim::kit::devices_test {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // rows from the top, not premultiplied
  Rgb at(int x, int y) const;
};

// A fresh directory for the files of one test.
std::filesystem::path fresh_directory(const std::string& name);

// Runs a shell command; its standard output and error go to `log`.
int run(const std::string& command, const std::filesystem::path& log);

std::string read_text(const std::filesystem::path& path);

// A PNG file as RGBA, composited over white.
Picture read_png(const std::filesystem::path& path);

// Reads an image file with PIL.  Returns its "format mode width height
// transparency" line and fills `pixels` with its RGBA pixels.
std::string read_with_pil(const std::filesystem::path& path, Picture& pixels);

// The colours of the sample page; libwmf turns colours into the nearest
// named colour of SVG, so these are named colours.
inline constexpr Rgb kPageFill{255, 250, 205};  // lemonchiffon
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kGreen{0, 128, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kTextColour{255, 0, 255};         // fuchsia
inline constexpr Rgb kRotatedTextColour{0, 139, 139};  // darkcyan

// A filled page with lines of several colours, widths and dashes, filled
// polygons (one of them concave), a text run and a text run turned by 90
// degrees.
Page sample_page();

// The page as the kit's cairo device renders it, over white.
Picture reference_rendering(const Page& page, int width, int height);

// How far the ink of one colour in a picture is from the reference: the
// share of its pixels with no pixel of the same colour near the same place
// of the page in the other picture, both ways.  The page covers the whole
// reference and the box (x0, y0)-(x1, y1) of the picture.
struct InkMismatch {
  double missing_in_picture = 0.0;  // reference ink with no picture ink nearby
  double extra_in_picture = 0.0;    // picture ink with no reference ink nearby
  std::size_t picture_pixels = 0;
  std::size_t reference_pixels = 0;
};
struct PageBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
InkMismatch compare_ink(const Picture& picture, PageBox box, const Picture& reference, Rgb colour,
                        int radius);

// The box, in plot units, of the pixels of one colour, for a picture whose
// page is `box` and a page of the given size.
struct PlotBox {
  double left = 0, bottom = 0, right = 0, top = 0;
  bool empty = true;
};
PlotBox ink_box(const Picture& picture, PageBox box, const Page& page, Rgb colour);

// The box of the pixels that are not white.
PageBox non_white_box(const Picture& picture);

}  // namespace quorim::kit::devices_test
