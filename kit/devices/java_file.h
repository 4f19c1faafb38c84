// Java source file that draws a page.
#pragma once

#include <string>

#include "kit/page/page.h"

namespace quorim::kit {

// Writes a Java source file whose class PlotPage (not public, so the file
// may have any name; javac wants a copy named *.java) draws the page with
// java.awt, the page's background (unless transparent) and fill first.  Its
// main renders the page into an image and writes it as PNG:
//   java PlotPage picture.png [width [height]]
// with a default width of 853 pixels and a height of the page's proportions.
// The drawing is split over methods and classes that stay well inside the
// limits of a class file.  Returns false when the source cannot be made whole
// in memory or the file cannot be written.
bool write_java(const Page& page, int file);

}  // namespace quorim::kit
