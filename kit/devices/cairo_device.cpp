/*
 * Draws pages through cairo on vector surfaces and pixel surfaces. CairoDevice receives
 * walk_page's calls and turns plot units into device units by one scale. It flips y, so the page's
 * origin lies at its lower left; draw_page pairs the device with the walk. Each writer makes a
 * surface whose bytes stream to a descriptor through write_to_file, draws the page, and hands
 * context and surface to finish, which reports whether both stayed free of errors. PostScript and
 * PDF work in points with no minimum line width, while SVG, PNG and the raster image fit the page
 * into a pixel size and keep lines at least one pixel wide.
 */
#include "kit/devices/cairo_device.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>

#include <algorithm>
#include <memory>
#include <numbers>

#include "files/whole_file.h"
#include "kit/devices/device.h"
#include "kit/page/fonts.h"

namespace quorim::kit {
namespace {

// There are 72 points in an inch and 254 tenths of a millimetre in an inch, so one unit is about
// 0.2835 points; a 2100-unit (210 mm) side becomes about 595.3 points.
constexpr double kPointsPerUnit = 72.0 / 254.0;  // a plot unit is 0.1 mm
// These are the A4 sides in points; paper_for uses them only when a page is put on paper.
constexpr double kA4Long = 842.0, kA4Short = 595.0;

// Cairo takes colour components from 0 to 1, so each 0–255 byte is divided by 255.
void set_colour(cairo_t* cr, Rgb c) {
  cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

// Paints a page onto a cairo context, `scale` device units a plot unit.
class CairoDevice : public Device {
 public:
  // `scale` is device units per plot unit, and `min_line_width` is the narrowest stroke in device
  // units: 0 on the vector writers, 1 on the pixel ones.
  CairoDevice(cairo_t* cr, double scale, double min_line_width)
      : cr_(cr), scale_(scale), min_width_(min_line_width) {}

  // The cairo_save here pairs with the cairo_restore in end_page, so the round caps and joins and
  // any colour set during the page do not outlive it. The page height is kept for the y flip in
  // y().
  void begin_page(const Page& page) override {
    page_height_ = page.height;
    cairo_save(cr_);
    for (const FilledPolygon& area : page_backdrop(page)) {
      set_colour(cr_, area.colour);
      // Each backdrop area is a whole-page rectangle, so the rectangle is drawn directly instead
      // of through area.points.
      cairo_rectangle(cr_, 0, 0, page.width * scale_, page.height * scale_);
      cairo_fill(cr_);
    }
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
  }

  void colour(Rgb colour) override { set_colour(cr_, colour); }

  void polyline(const Polyline& line) override {
    // A line needs two points to stroke; shorter ones draw nothing.
    if (line.points.size() < 2) return;
    path(line.points);
    // The width is raised to the minimum; for example, width 1 at scale 0.5 is 0.5 pixel and
    // becomes 1.0 on pixel devices.
    cairo_set_line_width(cr_, std::max(line.width * scale_, min_width_));
    std::vector<double> dash;
    for (double d : line.dash) dash.push_back(d * scale_);
    // An empty dash list turns dashing off, so a solid line follows a dashed one correctly.
    cairo_set_dash(cr_, dash.data(), static_cast<int>(dash.size()), 0.0);
    cairo_stroke(cr_);
  }

  void polygon(const FilledPolygon& polygon) override {
    if (polygon.points.size() < 3) return;
    path(polygon.points);
    cairo_close_path(cr_);
    cairo_fill(cr_);
  }

  // Save and restore keep the font and rotation local to this run; the rotation turns about the
  // current point set by move_to.
  void text(const TextRun& text) override {
    cairo_save(cr_);
    cairo_select_font_face(cr_, font_family(text.font), CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, text.height * scale_);
    cairo_move_to(cr_, x(text.origin), y(text.origin));
    // The angle is negated because cairo's y axis points down, so a positive page angle still
    // turns counter-clockwise on the page.
    cairo_rotate(cr_, -text.angle * std::numbers::pi / 180.0);
    cairo_show_text(cr_, text.text.c_str());
    // This drops the current point that show_text leaves behind, so the next path starts fresh.
    cairo_new_path(cr_);
    cairo_restore(cr_);
  }

  void end_page() override { cairo_restore(cr_); }

 private:
  double x(const Point& p) const { return p.x * scale_; }
  // Page y grows upward and device y grows downward; with height 2000, y 0 maps to 2000 * scale,
  // the bottom edge.
  double y(const Point& p) const { return (page_height_ - p.y) * scale_; }

  // With no current point, cairo treats the first line_to as a move_to, so the loop needs no
  // separate first point.
  void path(const std::vector<Point>& points) {
    cairo_new_path(cr_);
    for (const Point& p : points) cairo_line_to(cr_, x(p), y(p));
  }

  cairo_t* cr_;
  double scale_;
  double min_width_;
  double page_height_ = 0.0;
};

// Cairo's stream output: `closure` points at the file's descriptor.
cairo_status_t write_to_file(void* closure, const unsigned char* data, unsigned int length) {
  // `closure` is the address of the writer's own `file` parameter, which stays alive because
  // finish runs before the writer returns.
  const int file = *static_cast<const int*>(closure);
  return files::write_file_bytes(file,
                                 std::string_view(reinterpret_cast<const char*>(data), length))
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_WRITE_ERROR;
}

// show_page emits the page. The context's status is read before it is destroyed, and finishing the
// surface flushes its remaining output through write_to_file, so stream write errors show up in
// the surface status. The result is true only when both statuses are clean.
bool finish(cairo_surface_t* surface, cairo_t* cr) {
  cairo_show_page(cr);
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool finished = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok && finished;
}

// The page on paper: the paper size in points and the page's offset on it.
struct Paper {
  double width, height, left, top;
};

// For example, a 2000 x 1400 unit page is 566.9 x 396.9 points. On paper it is wider than tall, so
// the paper is 842 x 595 points and the page sits 137.5 points from the left and 99.1 from the
// top. A page taller than or as tall as it is wide gets the portrait sheet. A page larger than the
// sheet enlarges the paper and gets offset 0.
Paper paper_for(const Page& page, bool on_paper) {
  const double w = page.width * kPointsPerUnit;
  const double h = page.height * kPointsPerUnit;
  if (!on_paper) return {w, h, 0.0, 0.0};
  const double pw = w > h ? kA4Long : kA4Short;
  const double ph = w > h ? kA4Short : kA4Long;
  return {std::max(pw, w), std::max(ph, h), std::max(0.0, (pw - w) / 2),
          std::max(0.0, (ph - h) / 2)};
}

bool write_ps(const Page& page, int file, bool on_paper, bool eps) {
  const Paper paper = paper_for(page, on_paper);
  cairo_surface_t* surface =
      cairo_ps_surface_create_for_stream(write_to_file, &file, paper.width, paper.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_ps_surface_set_eps(surface, eps);
  cairo_t* cr = cairo_create(surface);
  cairo_translate(cr, paper.left, paper.top);
  // Vector output has no minimum line width, so hairlines stay as thin as the page asks.
  draw_page(cr, page, kPointsPerUnit, 0.0);
  return finish(surface, cr);
}

// Scale and offset of a page centred in a w x h pixel image.
void fit(const Page& page, int w, int h, double& scale, double& left, double& top) {
  // The smaller ratio is used, so the page fits both ways. For example, a 2970 x 2100 page in 800
  // x 600 pixels gets scale 800/2970 ≈ 0.2694, giving left 0 and top (600 − 565.7)/2 ≈ 17.2.
  scale = std::min(static_cast<double>(w) / page.width, static_cast<double>(h) / page.height);
  left = (w - page.width * scale) / 2;
  top = (h - page.height * scale) / 2;
}

// The caller owns and destroys the returned surface.
cairo_surface_t* render_surface(const Page& page, int w, int h) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  // The background covers the whole image, margins included; draw_page's backdrop then paints the
  // page area again.
  if (!page.transparent) {
    set_colour(cr, page.background);
    cairo_paint(cr);
  }
  double scale, left, top;
  fit(page, w, h, scale, left, top);
  cairo_translate(cr, left, top);
  draw_page(cr, page, scale, 1.0);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return surface;
}

}  // namespace

void draw_page(cairo_t* cr, const Page& page, double scale, double min_line_width) {
  CairoDevice device(cr, scale, min_line_width);
  walk_page(page, device);
}

bool write_postscript(const Page& page, int file, bool on_paper) {
  return write_ps(page, file, on_paper, false);
}

bool write_eps(const Page& page, int file, bool on_paper) {
  return write_ps(page, file, on_paper, true);
}

bool write_pdf(const Page& page, int file) {
  // PDF paper is always the page itself, with no offset.
  const Paper paper = paper_for(page, false);
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(write_to_file, &file, paper.width, paper.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_t* cr = cairo_create(surface);
  draw_page(cr, page, kPointsPerUnit, 0.0);
  return finish(surface, cr);
}

bool write_svg(const Page& page, int file, int width_px, int height_px) {
  cairo_surface_t* surface =
      cairo_svg_surface_create_for_stream(write_to_file, &file, width_px, height_px);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  // Document units in pixels make the surface size match width_px and height_px.
  cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
  cairo_t* cr = cairo_create(surface);
  double scale, left, top;
  fit(page, width_px, height_px, scale, left, top);
  cairo_translate(cr, left, top);
  draw_page(cr, page, scale, 1.0);
  return finish(surface, cr);
}

bool write_png(const Page& page, int file, int width_px, int height_px) {
  cairo_surface_t* surface = render_surface(page, width_px, height_px);
  bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  // An opaque page has its whole image painted with the background, so copying it to RGB24 drops
  // only the alpha byte.
  if (ok && !page.transparent) {
    // Opaque pages are written without an alpha channel.
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_px, height_px);
    cairo_t* cr = cairo_create(rgb);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    ok = cairo_surface_write_to_png_stream(rgb, write_to_file, &file) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(rgb);
  } else if (ok) {
    ok = cairo_surface_write_to_png_stream(surface, write_to_file, &file) == CAIRO_STATUS_SUCCESS;
  }
  cairo_surface_destroy(surface);
  return ok;
}

RasterImage render_raster(const Page& page, int width_px, int height_px) {
  RasterImage image;
  // Destroyed also when the pixels cannot be had (std::bad_alloc).
  const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> owned(
      render_surface(page, width_px, height_px), cairo_surface_destroy);
  cairo_surface_t* surface = owned.get();
  // When the surface failed, the image is returned as default-constructed.
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    image.width = width_px;
    image.height = height_px;
    image.rgba.resize(static_cast<std::size_t>(width_px) * static_cast<std::size_t>(height_px) * 4);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int row = 0; row < height_px; ++row) {
      // Rows advance by the stride, which may exceed width * 4. Each ARGB32 pixel is a
      // native-order 32-bit word, so reading it whole gives alpha in the top byte.
      const auto* pixel = reinterpret_cast<const std::uint32_t*>(data + row * stride);
      for (int col = 0; col < width_px; ++col) {
        const std::uint32_t argb = pixel[col];
        const unsigned a = argb >> 24;
        auto channel = [&](int shift) {
          const unsigned v = (argb >> shift) & 0xFF;  // premultiplied
          // Cairo stores colours multiplied by alpha, and this divides that back out with
          // rounding. For example, a = 128 and v = 64 give (16320 + 64) / 128 = 128. A fully
          // transparent pixel gets 0 in every channel.
          return static_cast<std::uint8_t>(a == 0 ? 0 : std::min(255u, (v * 255 + a / 2) / a));
        };
        std::uint8_t* out = &image.rgba[(static_cast<std::size_t>(row) * width_px + col) * 4];
        out[0] = channel(16);
        out[1] = channel(8);
        out[2] = channel(0);
        out[3] = static_cast<std::uint8_t>(a);
      }
    }
  }
  return image;
}

}  // namespace quorim::kit
