// The output formats: the screen and the twelve plot file formats, with
// everything the kit and its callers need to know of each file format.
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

struct FileFormat {
  OutputFormat format;
  const char* keyword;    // 4 characters, blank-filled ("PS  ")
  const char* extension;  // ".ps"
  char key;               // upper case: the key of its button, whose capital it is
  const char* label;      // of its button ("pS")
  bool raster_sized;      // its size in pixels from winsiz: raster images and SVG
  bool transparency;      // can have a transparent background (gifmod, pngmod)
  DeviceFonts fonts;
  FileDevice device;
};

// The twelve file formats, in the order of their buttons.
extern const std::array<FileFormat, 12> kFileFormats;

// The format of a keyword ("PS  ", "png", "CONS"; trailing blanks and case
// ignored).
std::optional<OutputFormat> format_of(std::string_view keyword);
// The row of a file format; none for the screen.
const FileFormat* file_format(OutputFormat format);
// The file extension of a format ("" for the screen).
const char* extension_of(OutputFormat format);

}  // namespace quorim::kit
