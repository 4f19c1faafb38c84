/*
 * Gathers the output formats into one table whose rows give each format's keyword, file extension,
 * transparency, device fonts, page kind and writer. The small functions in the unnamed namespace
 * adapt each writer to the FileDevice signature and pass on only the FileRequest fields that
 * writer uses. TIFF, PPM, BMP and GIF first render the page with render_raster at the requested
 * pixel size, then encode that image. format_of turns a keyword into a format, and the other
 * lookups index the table by the format's value, which the static_assert keeps valid.
 */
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
// Renders the page at the request's pixel size, 853 by 603 unless the caller sets others, for the
// writers that encode a finished image.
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
// A transparent page hands its background colour to write_gif as the colour to leave transparent.
// An opaque page passes none, so partly covered pixels are blended over white.
bool gif(const Page& page, const FileRequest& request, int file) {
  return write_gif(image(page, request), file,
                   page.transparent ? std::optional<Rgb>(page.background) : std::nullopt);
}

}  // namespace

using enum DeviceFonts;
using enum PageKind;

// Rows stand in the order of OutputFormat's enumerators. The screen's row has no extension and a
// null writer, and every other row has a writer.
constexpr std::array<FileFormat, 13> kOutputFormats{{
    {OutputFormat::cons, "CONS", "", false, windows, "Arial", plot_units, nullptr},
    {OutputFormat::ps, "PS  ", ".ps", false, postscript, "Helvetica-Narrow", a4_paper, ps},
    {OutputFormat::eps, "EPS ", ".eps", false, postscript, "Helvetica-Narrow", no_paper, eps},
    {OutputFormat::pdf, "PDF ", ".pdf", false, postscript, "Helvetica", plot_units, pdf},
    {OutputFormat::hpgl, "HPGL", ".hpg", false, none, "", plot_units, hpgl},
    {OutputFormat::svg, "SVG ", ".svg", false, postscript, "Helvetica-Narrow", pixels, svg},
    {OutputFormat::java, "JAVA", ".jav", false, none, "", plot_units, java},
    {OutputFormat::wmf, "WMF ", ".wmf", false, windows, "Arial", plot_units, wmf},
    {OutputFormat::tiff, "TIFF", ".tif", false, none, "", pixels, tiff},
    {OutputFormat::png, "PNG ", ".png", true, none, "", pixels, png},
    {OutputFormat::ppm, "PPM ", ".ppm", false, none, "", pixels, ppm},
    {OutputFormat::bmp, "BMP ", ".bmp", false, none, "", pixels, bmp},
    {OutputFormat::gif, "GIF ", ".gif", true, none, "", pixels, gif},
}};

// A format's row stands at its number.
constexpr bool rows_in_order() {
  for (std::size_t k = 0; k < kOutputFormats.size(); ++k) {
    if (static_cast<std::size_t>(kOutputFormats[k].format) != k) return false;
  }
  return true;
}
static_assert(rows_in_order());

// Searches the thirteen rows in order and compares keywords only after both pass through
// normalised_keyword. An unknown keyword gives nullopt.
std::optional<OutputFormat> format_of(std::string_view keyword) {
  const std::string key = normalised_keyword(keyword);
  for (const FileFormat& row : kOutputFormats) {
    if (key == normalised_keyword(row.keyword)) return row.format;
  }
  return std::nullopt;
}

// Indexes the table by the enumerator's value, which rows_in_order checks at compile time.
const FileFormat& format_row(OutputFormat format) {
  return kOutputFormats[static_cast<std::size_t>(format)];
}

// Only the screen's row has a null device, so only the screen gives nullptr here.
const FileFormat* file_format(OutputFormat format) {
  const FileFormat& row = format_row(format);
  return row.device != nullptr ? &row : nullptr;
}

// The screen's row gives an empty extension.
const char* extension_of(OutputFormat format) { return format_row(format).extension; }

}  // namespace quorim::kit
