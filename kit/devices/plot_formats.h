// The output formats: the screen and the twelve plot file formats, with
// everything the kit and its callers need to know of each.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "kit/page/page.h"

namespace quorim::kit {

enum class OutputFormat { cons, ps, eps, pdf, hpgl, svg, java, wmf, tiff, png, ppm, bmp, gif };

// Which device fonts a format shows; the others draw the stroked font.
enum class DeviceFonts { none, postscript, windows };

// What a file's device is told besides the page.
struct FileRequest {
  int width_px = 853, height_px = 603;  // raster-sized formats
  bool on_paper = true;                 // PostScript and EPS on A4 paper
};

// Writes the page through `file`, a descriptor open for reading and writing
// at the start of an empty file; false when it cannot.
using FileDevice = bool (*)(const Page& page, const FileRequest& request, int file);

// How the page of a format is set.
enum class PageKind {
  plot_units,  // a page of any size in plot units
  a4_paper,    // PostScript's A4 landscape page ("PS4L")
  no_paper,    // EPS: a page of any size, with no paper around it
  pixels,      // raster images and SVG: the proportions of their size in pixels
};

// A row of the output formats.
struct FileFormat {
  OutputFormat format;
  const char* keyword;      // 4 characters, blank-filled ("PS  ")
  const char* extension;    // ".ps"; "" for the screen
  bool transparency;        // can have a transparent background (gifmod, pngmod)
  DeviceFonts fonts;        // the device fonts it shows
  const char* font_family;  // the device font of its texts; "" for the stroked font
  PageKind page;
  FileDevice device;  // none for the screen
};

// The screen, then the twelve file formats.
extern const std::array<FileFormat, 13> kOutputFormats;

// The format of a keyword ("PS  ", "png", "CONS"; trailing blanks and case
// ignored).
std::optional<OutputFormat> format_of(std::string_view keyword);
// The row of a format.
const FileFormat& format_row(OutputFormat format);
// The row of a file format; none for the screen.
const FileFormat* file_format(OutputFormat format);
// The file extension of a format ("" for the screen).
const char* extension_of(OutputFormat format);

}  // namespace quorim::kit
