// Raster image files written from a rendered page.
//
// Each writer returns false when the file cannot be written (the image is
// empty or inconsistent, the file cannot be created, the library fails).
#pragma once

#include <optional>
#include <string>

#include "kit/page/page.h"

namespace quorim::kit {

// TIFF, LZW-compressed: RGB when every pixel is opaque, RGB with unassociated
// alpha otherwise.
bool write_tiff(const RasterImage& image, int file);

// GIF with a palette of the image's colours.  Up to 256 colours are kept
// exactly; beyond that the most frequent colours form the palette and every
// other colour takes the nearest of them.  With `transparent`, pixels of that
// colour and pixels whose alpha is below a quarter get the transparent index
// of a graphic control extension, and the other pixels show their own colour
// unblended; without it, pixels that are not opaque are blended over white.
bool write_gif(const RasterImage& image, int file, std::optional<Rgb> transparent = std::nullopt);

// BMP, 24 bits a pixel.  Pixels that are not opaque are blended over white.
bool write_bmp(const RasterImage& image, int file);

// Binary PPM (P6).  Pixels that are not opaque are blended over white.
bool write_ppm(const RasterImage& image, int file);

}  // namespace quorim::kit
