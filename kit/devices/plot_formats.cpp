#include "kit/devices/plot_formats.h"

#include "kit/devices/cairo_device.h"
#include "kit/devices/hpgl_file.h"
#include "kit/devices/java_file.h"
#include "kit/devices/raster_files.h"
#include "kit/devices/wmf_file.h"
#include "kit/support/keywords.h"

namespace quorim::kit {
namespace {

bool ps(const Page& page, const FileRequest& request, int file) {
  return write_postscript(page, file, request.on_paper);
}
bool eps(const Page& page, const FileRequest& request, int file) {
  return write_eps(page, file, request.on_paper);
}
bool pdf(const Page& page, const FileRequest&, int file) { return write_pdf(page, file); }
bool hpgl(const Page& page, const FileRequest&, int file) { return write_hpgl(page, file); }
bool svg(const Page& page, const FileRequest& request, int file) {
  return write_svg(page, file, request.width_px, request.height_px);
}
bool java(const Page& page, const FileRequest&, int file) { return write_java(page, file); }
bool wmf(const Page& page, const FileRequest&, int file) { return write_wmf(page, file); }
bool png(const Page& page, const FileRequest& request, int file) {
  return write_png(page, file, request.width_px, request.height_px);
}
RasterImage image(const Page& page, const FileRequest& request) {
  return render_raster(page, request.width_px, request.height_px);
}
bool tiff(const Page& page, const FileRequest& request, int file) {
  return write_tiff(image(page, request), file);
}
bool ppm(const Page& page, const FileRequest& request, int file) {
  return write_ppm(image(page, request), file);
}
bool bmp(const Page& page, const FileRequest& request, int file) {
  return write_bmp(image(page, request), file);
}
bool gif(const Page& page, const FileRequest& request, int file) {
  return write_gif(image(page, request), file,
                   page.transparent ? std::optional<Rgb>(page.background) : std::nullopt);
}

}  // namespace

const std::array<FileFormat, 12> kFileFormats{{
    {OutputFormat::ps, "PS  ", ".ps", 'S', "pS", false, false, DeviceFonts::postscript, ps},
    {OutputFormat::eps, "EPS ", ".eps", 'E', "Eps", false, false, DeviceFonts::postscript, eps},
    {OutputFormat::pdf, "PDF ", ".pdf", 'P', "Pdf", false, false, DeviceFonts::postscript, pdf},
    {OutputFormat::hpgl, "HPGL", ".hpg", 'H', "Hpgl", false, false, DeviceFonts::none, hpgl},
    {OutputFormat::svg, "SVG ", ".svg", 'V', "sVg", true, false, DeviceFonts::postscript, svg},
    {OutputFormat::java, "JAVA", ".jav", 'J', "Java", false, false, DeviceFonts::none, java},
    {OutputFormat::wmf, "WMF ", ".wmf", 'W', "Wmf", false, false, DeviceFonts::windows, wmf},
    {OutputFormat::tiff, "TIFF", ".tif", 'T', "Tiff", true, false, DeviceFonts::none, tiff},
    {OutputFormat::png, "PNG ", ".png", 'N', "pNg", true, true, DeviceFonts::none, png},
    {OutputFormat::ppm, "PPM ", ".ppm", 'M', "ppM", true, false, DeviceFonts::none, ppm},
    {OutputFormat::bmp, "BMP ", ".bmp", 'B', "Bmp", true, false, DeviceFonts::none, bmp},
    {OutputFormat::gif, "GIF ", ".gif", 'G', "Gif", true, true, DeviceFonts::none, gif},
}};

std::optional<OutputFormat> format_of(std::string_view keyword) {
  const std::string key = normalised_keyword(keyword);
  if (key == "CONS") return OutputFormat::cons;
  for (const FileFormat& row : kFileFormats) {
    if (key == normalised_keyword(row.keyword)) return row.format;
  }
  return std::nullopt;
}

const FileFormat* file_format(OutputFormat format) {
  for (const FileFormat& row : kFileFormats) {
    if (row.format == format) return &row;
  }
  return nullptr;
}

const char* extension_of(OutputFormat format) {
  const FileFormat* row = file_format(format);
  return row != nullptr ? row->extension : "";
}

}  // namespace quorim::kit
