/*
 * Supplies the device tests with pictures and the means to compare them. It builds a sample page
 * and the kit's own rendering of it over white. It reads plot files back as pixels: PNG through
 * cairo, other formats through a Python PIL script run in a shell. Each pixel is given to the
 * nearest of the page's colours (kClasses). compare_ink uses these ink masks to map ink between a
 * picture and the reference in both directions, through the PageBox where the page lies in the
 * picture. ink_box and non_white_box reduce a picture to bounding boxes.
 */
#include "tests/kit/devices_support.h"

#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include "kit/devices/cairo_device.h"
#include "kit/page/colours.h"
#include "kit/page/page_items.h"

namespace quorim::kit::devices_test {
namespace {

constexpr Rgb kWhite{255, 255, 255};
// Every colour a pixel may be nearest to; a colour added to the sample page must be listed here
// too, or its pixels are claimed by whichever listed colour lies nearest.
const Rgb kClasses[] = {kWhite, kPageFill, kRed,        kGreen,
                        kBlue,  kBlack,    kTextColour, kRotatedTextColour};

// Whether a pixel is clearly of the colour: nearer to it than to any other
// colour of the page, and close to it.
bool is_ink(Rgb pixel, Rgb colour) {
  const int d = colour_distance2(pixel, colour);
  // A pixel farther than the 50*50 limit of colour_distance2 is never ink, even if no other class
  // is nearer, so blended edge pixels drop out.
  if (d > 50 * 50) return false;
  for (const Rgb other : kClasses) {
    // The comparison is strict, so a pixel exactly as near to another class still counts as ink of
    // `colour`.
    if (!(other == colour) && colour_distance2(pixel, other) < d) return false;
  }
  return true;
}

std::vector<std::uint8_t> ink_mask(const Picture& picture, Rgb colour) {
  // One byte per pixel, in the same row-major order as Picture::rgba.
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      mask[static_cast<std::size_t>(y) * picture.width + x] = is_ink(picture.at(x, y), colour);
    }
  }
  return mask;
}

bool ink_near(const std::vector<std::uint8_t>& mask, int width, int height, double x, double y,
              int radius) {
  // The point is floored to a pixel and a (2*radius+1)-square around it is searched, clipped to
  // the image; x=10.7 with radius 2 tests columns 8 to 12.
  const int cx = static_cast<int>(std::floor(x));
  const int cy = static_cast<int>(std::floor(y));
  for (int yy = std::max(0, cy - radius); yy <= std::min(height - 1, cy + radius); ++yy) {
    for (int xx = std::max(0, cx - radius); xx <= std::min(width - 1, cx + radius); ++xx) {
      if (mask[static_cast<std::size_t>(yy) * width + xx]) return true;
    }
  }
  return false;
}

}  // namespace

Rgb Picture::at(int x, int y) const {
  // Four bytes per pixel in rows from the top; the alpha byte is not read.
  const std::uint8_t* p = &rgba[4 * (static_cast<std::size_t>(y) * width + x)];
  return {p[0], p[1], p[2]};
}

std::filesystem::path fresh_directory(const std::string& name) {
  // The process id keeps parallel test processes apart; remove_all clears what an earlier run with
  // the same name left.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("quorim_devices_" + std::to_string(::getpid()) + "_" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

int run(const std::string& command, const std::filesystem::path& log) {
  // The parentheses make the shell send the output of the whole command, pipes and assignments
  // included, into the quoted log.
  const std::string line = "(" + command + ") >'" + log.string() + "' 2>&1";
  const int status = std::system(line.c_str());
  // A command ended by a signal gives -1, not an exit code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

Picture read_png(const std::filesystem::path& path) {
  // A file that cannot be read gives a Picture of width 0, which callers can test.
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  Picture picture;
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return picture;
  }
  cairo_surface_t* flat =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(surface),
                                 cairo_image_surface_get_height(surface));
  cairo_t* cr = cairo_create(flat);
  // Painting white first and the PNG over it composites any transparency onto white.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(flat);
  picture.width = cairo_image_surface_get_width(flat);
  picture.height = cairo_image_surface_get_height(flat);
  const int stride = cairo_image_surface_get_stride(flat);
  const unsigned char* data = cairo_image_surface_get_data(flat);
  picture.rgba.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      std::uint32_t v;
      // RGB24 keeps each pixel as a native 32-bit word with red in bits 16 to 23, so reading the
      // word and shifting is right whatever the byte order.
      std::memcpy(&v, data + static_cast<std::size_t>(y) * stride + 4 * x, 4);
      std::uint8_t* p = &picture.rgba[4 * (static_cast<std::size_t>(y) * picture.width + x)];
      p[0] = static_cast<std::uint8_t>(v >> 16);
      p[1] = static_cast<std::uint8_t>(v >> 8);
      p[2] = static_cast<std::uint8_t>(v);
      p[3] = 255;
    }
  }
  cairo_surface_destroy(flat);
  cairo_surface_destroy(surface);
  return picture;
}

std::string read_with_pil(const std::filesystem::path& path, Picture& pixels) {
  const auto raw = path.string() + ".rgba";
  const auto log = path.string() + ".pil";
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "im = Image.open(sys.argv[1])\n"
      "im.load()\n"
      "print(im.format, im.mode, im.size[0], im.size[1], im.info.get('transparency'))\n"
      "open(sys.argv[2], 'wb').write(im.convert('RGBA').tobytes())\n";
  const auto script_path = path.string() + ".py";
  std::ofstream(script_path) << script;
  // On failure the PIL output is returned as the message and `pixels` is left untouched.
  if (run("/usr/bin/python3.11 '" + script_path + "' '" + path.string() + "' '" + raw + "'", log) !=
      0) {
    return "PIL failed: " + read_text(log);
  }
  const std::string line = read_text(log);
  std::istringstream fields(line);
  std::string format, mode;
  // The printed line gives format, mode, width and height; the transparency field is only
  // returned.
  fields >> format >> mode >> pixels.width >> pixels.height;
  const std::string bytes = read_text(raw);
  pixels.rgba.assign(bytes.begin(), bytes.end());
  return line.substr(0, line.find('\n'));
}

Page sample_page() {
  Page page;
  page.fill = kPageFill;
  auto& items = page.items;
  // A black frame around the page, a thick red zigzag, and a blue line with dashes of 80 and gaps
  // of 50.
  add_polyline(items, {{100, 100}, {2870, 100}, {2870, 1999}, {100, 1999}, {100, 100}}, kBlack,
               8.0);
  add_polyline(items, {{200, 200}, {900, 1500}, {1400, 400}}, kRed, 20.0);
  add_polyline(items, {{200, 1800}, {2700, 1800}, {2700, 1200}}, kBlue, 12.0, {80.0, 50.0});
  add_polygon(items,
              {{1700, 300}, {2600, 300}, {2600, 600}, {2000, 600}, {2000, 1100}, {1700, 1100}},
              kGreen);
  add_polygon(items, {{1600, 1300}, {1700, 1300}, {1650, 1390}}, kRed);
  add_text_run(items, {"HEFT 42", {1200, 1600}, 80.0, 0.0, DeviceFont::arial, kTextColour});
  add_text_run(items, {"LIFT", {2800, 700}, 70.0, 90.0, DeviceFont::arial, kRotatedTextColour});
  return page;
}

Picture reference_rendering(const Page& page, int width, int height) {
  const RasterImage image = render_raster(page, width, height);
  Picture picture{image.width, image.height, image.rgba};
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
    const int a = picture.rgba[i + 3];
    for (std::size_t k = i; k < i + 3; ++k) {
      // Composites over white with rounding: c=0 at alpha 128 gives (0+255*127+127)/255 = 127.
      picture.rgba[k] =
          static_cast<std::uint8_t>((picture.rgba[k] * a + 255 * (255 - a) + 127) / 255);
    }
    picture.rgba[i + 3] = 255;
  }
  return picture;
}

InkMismatch compare_ink(const Picture& picture, PageBox box, const Picture& reference, Rgb colour,
                        int radius) {
  const auto picture_ink = ink_mask(picture, colour);
  const auto reference_ink = ink_mask(reference, colour);
  // Picture pixels per reference pixel along each axis.
  const double sx = (box.x1 - box.x0) / reference.width;
  const double sy = (box.y1 - box.y0) / reference.height;
  InkMismatch result;
  std::size_t missing = 0;
  for (int y = 0; y < reference.height; ++y) {
    for (int x = 0; x < reference.width; ++x) {
      if (!reference_ink[static_cast<std::size_t>(y) * reference.width + x]) continue;
      ++result.reference_pixels;
      // `radius` is in reference pixels, so the search in the picture is widened by the larger
      // scale; radius 2 at scale 1.5 searches 3 pixels.
      const int r = static_cast<int>(std::ceil(radius * std::max(sx, sy)));
      if (!ink_near(picture_ink, picture.width, picture.height, box.x0 + (x + 0.5) * sx,
                    box.y0 + (y + 0.5) * sy, r)) {
        ++missing;
      }
    }
  }
  std::size_t extra = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (!picture_ink[static_cast<std::size_t>(y) * picture.width + x]) continue;
      ++result.picture_pixels;
      // The reverse map goes into reference pixels, so `radius` is used as it stands.
      if (!ink_near(reference_ink, reference.width, reference.height, (x + 0.5 - box.x0) / sx,
                    (y + 0.5 - box.y0) / sy, radius)) {
        ++extra;
      }
    }
  }
  result.missing_in_picture =
      result.reference_pixels == 0 ? 1.0 : static_cast<double>(missing) / result.reference_pixels;
  result.extra_in_picture =
      result.picture_pixels == 0 ? 1.0 : static_cast<double>(extra) / result.picture_pixels;
  return result;
}

PlotBox ink_box(const Picture& picture, PageBox box, const Page& page, Rgb colour) {
  PlotBox result;
  // Inverted extremes make the first ink pixel set all four edges; with no ink, `empty` stays
  // true.
  result.left = result.bottom = std::numeric_limits<double>::max();
  result.right = result.top = std::numeric_limits<double>::lowest();
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (!is_ink(picture.at(x, y), colour)) continue;
      const double px = (x + 0.5 - box.x0) / (box.x1 - box.x0) * page.width;
      // Rows run from the top and the page's y runs up, so y is flipped; a pixel at box.y0 maps to
      // page.height.
      const double py = (1.0 - (y + 0.5 - box.y0) / (box.y1 - box.y0)) * page.height;
      result.left = std::min(result.left, px);
      result.right = std::max(result.right, px);
      result.bottom = std::min(result.bottom, py);
      result.top = std::max(result.top, py);
      result.empty = false;
    }
  }
  return result;
}

PageBox non_white_box(const Picture& picture) {
  int x0 = picture.width, y0 = picture.height, x1 = -1, y1 = -1;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const Rgb c = picture.at(x, y);
      // Pixels with all channels above 250 count as white, so faint anti-aliased fringes do not
      // widen the box.
      if (c.r > 250 && c.g > 250 && c.b > 250) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }
  // With no non-white pixel the box is all zeros; otherwise x1 and y1 are one past the last pixel.
  if (x1 < 0) return {};
  return {static_cast<double>(x0), static_cast<double>(y0), x1 + 1.0, y1 + 1.0};
}

}  // namespace quorim::kit::devices_test
