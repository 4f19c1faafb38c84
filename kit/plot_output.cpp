// Writing the finished page with the device of the output format.
#include "kit/cairo_device.h"
#include "kit/hpgl_file.h"
#include "kit/java_file.h"
#include "kit/kit_util.h"
#include "kit/plot.h"
#include "kit/raster_files.h"
#include "kit/wmf_file.h"

namespace quorim::kit {

// The console format writes no file. Any other format takes the set file name, or "plot" plus the
// format's extension, and asks free_file_name_or_fail for a free name. The page is then written
// through a temporary file. file_written_ is cleared first and set only on success, so it stays
// empty after a failure.
void Plot::write_file() {
  file_written_.clear();
  const std::string size = std::to_string(page_.width) + " x " + std::to_string(page_.height);
  if (setup_.format == OutputFormat::cons) {
    if (setup_.protocol) log_.write("disfin: page of " + size + " plot units on the screen");
    return;
  }
  const std::string requested =
      setup_.file.empty() ? std::string("plot") + extension_of(setup_.format) : setup_.file;
  const std::string path = free_file_name_or_fail(requested, fail_);
  // Only PNG and GIF can be transparent, each by its own setting. GIF output then passes the page
  // background as the transparent colour.
  page_.transparent = (setup_.format == OutputFormat::png && setup_.png_transparent) ||
                      (setup_.format == OutputFormat::gif && setup_.gif_transparent);
  int width = 0, height = 0;
  raster_size(width, height);
  // The device writes a temporary file, which takes the name when complete.
  const bool ok = write_whole_file(path, [&](const std::string& temporary) {
    return write_device_file(temporary, width, height);
  });
  if (!ok) {
    warn("disfin", "cannot write the file \"" + path + "\"");
    return;
  }
  file_written_ = path;
  if (setup_.protocol)
    log_.write("disfin: page of " + size + " plot units written to \"" + path + "\"");
}

// Picks the writer for the output format. PostScript and EPS take the paper setting. SVG and PNG
// take the pixel size directly. TIFF, GIF, BMP and PPM first render the page to a raster of width
// × height. The console format writes nothing and returns false.
bool Plot::write_device_file(const std::string& path, int width, int height) const {
  bool ok = false;
  switch (setup_.format) {
    case OutputFormat::cons:
      break;
    case OutputFormat::ps:
      ok = write_postscript(page_, path, setup_.paper);
      break;
    case OutputFormat::eps:
      ok = write_eps(page_, path, setup_.paper);
      break;
    case OutputFormat::pdf:
      ok = write_pdf(page_, path);
      break;
    case OutputFormat::svg:
      ok = write_svg(page_, path, width, height);
      break;
    case OutputFormat::png:
      ok = write_png(page_, path, width, height);
      break;
    case OutputFormat::hpgl:
      ok = write_hpgl(page_, path);
      break;
    case OutputFormat::wmf:
      ok = write_wmf(page_, path);
      break;
    case OutputFormat::java:
      ok = write_java(page_, path);
      break;
    case OutputFormat::tiff:
      ok = write_tiff(render_raster(page_, width, height), path);
      break;
    case OutputFormat::gif:
      ok = write_gif(render_raster(page_, width, height), path,
                     page_.transparent ? std::optional<Rgb>(page_.background) : std::nullopt);
      break;
    case OutputFormat::bmp:
      ok = write_bmp(render_raster(page_, width, height), path);
      break;
    case OutputFormat::ppm:
      ok = write_ppm(render_raster(page_, width, height), path);
      break;
  }
  return ok;
}

}  // namespace quorim::kit
