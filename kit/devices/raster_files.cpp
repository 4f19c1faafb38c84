/*
 * Encodes a rendered RGBA image as TIFF, GIF, BMP or PPM and writes it through a file descriptor.
 * Every writer first checks that the buffer holds four bytes for each of width times height
 * pixels. BMP, PPM and GIF without a transparent colour blend partly covered pixels over white,
 * while TIFF keeps the alpha. TIFF streams through libtiff on a duplicate descriptor; GIF goes
 * through giflib into a byte vector after index_colours builds its palette; BMP and PPM are
 * assembled by hand. All but TIFF finish with one write_file_bytes call.
 */
#include "kit/devices/raster_files.h"

#include <gif_lib.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <unordered_map>
#include <vector>

#include "files/whole_file.h"
#include "kit/page/colours.h"

namespace quorim::kit {
namespace {

// Example: an 853 by 603 image has 514359 pixels, so it needs exactly 2057436 bytes. A zero or
// negative side is rejected before the product is formed.
bool is_consistent(const RasterImage& image) {
  if (image.width <= 0 || image.height <= 0) return false;
  const auto pixels =
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  return image.rgba.size() == pixels * 4;
}

// Visits only the alpha byte of each pixel, from offset 3 in steps of 4. An image with no pixels
// counts as opaque.
bool all_opaque(const RasterImage& image) {
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) {
    if (image.rgba[i] != 255) return false;
  }
  return true;
}

// Weighs value by alpha and under by 255 - alpha, adding 127 to round the division. Example: value
// 0, alpha 128, under 255 gives (255 * 127 + 127) / 255 = 127.
std::uint8_t blend(std::uint8_t value, std::uint8_t alpha, std::uint8_t under) {
  return static_cast<std::uint8_t>((value * alpha + under * (255 - alpha) + 127) / 255);
}

// The colour of pixel i blended over `under`.
Rgb pixel_over(const RasterImage& image, std::size_t i, Rgb under) {
  const std::uint8_t* p = &image.rgba[4 * i];
  return {blend(p[0], p[3], under.r), blend(p[1], p[3], under.g), blend(p[2], p[3], under.b)};
}

constexpr Rgb kWhite{255, 255, 255};

// Packs a colour into 24 bits as 0xRRGGBB, so distinct colours get distinct keys and
// kTransparentKey, with a bit above 24 set, matches none of them.
std::uint32_t key(Rgb c) {
  return static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
}

Rgb from_key(std::uint32_t k) {
  return {static_cast<std::uint8_t>(k >> 16), static_cast<std::uint8_t>(k >> 8),
          static_cast<std::uint8_t>(k)};
}

// Least significant byte first, as the BMP header needs.
void put_u16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put_u16(out, v & 0xFFFF);
  put_u16(out, v >> 16);
}

// A palette of at most 256 colours for the pixels of a GIF and the index of
// each pixel.
struct IndexedImage {
  // Entry 0 is the transparent colour when there is one, and opaque colours follow.
  std::vector<Rgb> palette;
  std::vector<std::uint8_t> indexes;
  // 0 when there is a transparent colour, -1 otherwise.
  int transparent_index = -1;
};

// Pixels of a transparent GIF at least this opaque are drawn; a quarter
// keeps the dots of a dotted line of one pixel.
constexpr std::uint8_t kOpaqueAlpha = 64;

// Counts each pixel's colour, picks up to 256 entries by frequency, then maps every counted colour
// to an entry.
IndexedImage index_colours(const RasterImage& image, std::optional<Rgb> transparent) {
  constexpr std::size_t kMaxColours = 256;
  const std::size_t pixels = image.rgba.size() / 4;

  // Colour of each pixel as a key; transparent pixels get a key that no
  // colour has.
  constexpr std::uint32_t kTransparentKey = 0xFF000000u;
  std::vector<std::uint32_t> keys(pixels);
  std::unordered_map<std::uint32_t, std::size_t> counts;
  // Without a transparent colour, every pixel is blended over white. With one, pixels below
  // kOpaqueAlpha and pixels exactly of that colour become transparent.
  for (std::size_t i = 0; i < pixels; ++i) {
    std::uint32_t k = kTransparentKey;
    if (!transparent) {
      k = key(pixel_over(image, i, kWhite));
    } else if (image.rgba[4 * i + 3] >= kOpaqueAlpha) {
      // A GIF pixel is either opaque or transparent: an edge pixel keeps its
      // own colour, as blending it towards the background would leave a pale
      // fringe on any other background.
      const Rgb c{image.rgba[4 * i], image.rgba[4 * i + 1], image.rgba[4 * i + 2]};
      if (!(c == *transparent)) k = key(c);
    }
    keys[i] = k;
    if (k != kTransparentKey) ++counts[k];
  }

  IndexedImage result;
  if (transparent) {
    result.transparent_index = 0;
    result.palette.push_back(*transparent);
  }
  // The transparent entry leaves room for 255 opaque colours.
  const std::size_t room = kMaxColours - result.palette.size();
  std::vector<std::pair<std::uint32_t, std::size_t>> by_count(counts.begin(), counts.end());
  // Equal counts are ordered by key, so the palette does not depend on the unordered_map's
  // iteration order.
  std::sort(by_count.begin(), by_count.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });

  const std::size_t first_colour = result.palette.size();
  if (by_count.size() <= room) {
    for (const auto& entry : by_count) result.palette.push_back(from_key(entry.first));
  } else {
    // Most frequent colours first, but a colour close to one already taken
    // waits for a later pass, so that rare colours of their own (a small
    // marker) are not crowded out by the shades of anti-aliased edges.
    std::vector<bool> taken(by_count.size(), false);
    // A pass skips any colour whose colour_distance2 to an entry already taken is below the square
    // of its distance. The final pass, at 0, fills the palette by count. Example: at 48 the limit
    // is 2304, so a colour at 2000 waits; at 24 the limit is 576, and it is taken.
    for (const int min_distance : {48, 24, 12, 6, 0}) {
      for (std::size_t j = 0; j < by_count.size() && result.palette.size() < kMaxColours; ++j) {
        if (taken[j]) continue;
        const Rgb c = from_key(by_count[j].first);
        bool near = false;
        // The search starts at first_colour, so the transparent entry never counts as a neighbour.
        for (std::size_t p = first_colour; p < result.palette.size() && !near; ++p) {
          near = colour_distance2(c, result.palette[p]) < min_distance * min_distance;
        }
        if (near && min_distance > 0) continue;
        taken[j] = true;
        result.palette.push_back(c);
      }
    }
  }

  // Index of every colour: its own entry or the nearest opaque one.
  std::unordered_map<std::uint32_t, std::uint8_t> index_of;
  for (std::size_t p = first_colour; p < result.palette.size(); ++p) {
    index_of[key(result.palette[p])] = static_cast<std::uint8_t>(p);
  }
  // Each colour left out takes the entry with the smallest colour_distance2, searched from
  // first_colour so that it never becomes transparent. On equal distances, the lower index wins.
  for (const auto& entry : by_count) {
    if (index_of.count(entry.first) != 0) continue;
    const Rgb c = from_key(entry.first);
    std::size_t best = first_colour;
    int best_distance = std::numeric_limits<int>::max();
    for (std::size_t p = first_colour; p < result.palette.size(); ++p) {
      const int d = colour_distance2(c, result.palette[p]);
      if (d < best_distance) {
        best_distance = d;
        best = p;
      }
    }
    index_of[entry.first] = static_cast<std::uint8_t>(best);
  }

  result.indexes.resize(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    // kTransparentKey only occurs with a transparent colour, and its index 0 is then the
    // transparent entry.
    result.indexes[i] =
        keys[i] == kTransparentKey ? static_cast<std::uint8_t>(0) : index_of[keys[i]];
  }
  return result;
}

// The giflib output callback appends each chunk to the vector that EGifOpen received as user data
// and reports the whole length as written.
int append_gif_bytes(GifFileType* gif, const GifByteType* data, int length) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  bytes->insert(bytes->end(), data, data + length);
  return length;
}

}  // namespace

// Copies the first three or four bytes of each RGBA pixel into a scanline. Alpha stays unblended,
// as EXTRASAMPLE_UNASSALPHA declares.
bool write_tiff(const RasterImage& image, int file) {
  if (!is_consistent(image)) return false;
  const bool with_alpha = !all_opaque(image);
  const int samples = with_alpha ? 4 : 3;
  // libtiff closes the descriptor it is given: it gets a copy.
  const int copy = dup(file);
  if (copy < 0) return false;
  TIFF* tif = TIFFFdOpen(copy, "plot", "w");
  if (tif == nullptr) {
    close(copy);
    return false;
  }
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.width)) &&
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.height)) &&
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples) &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) &&
            TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
            TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) &&
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  // The fourth sample is declared as alpha only when some pixel is not opaque, so fully opaque
  // images stay plain RGB.
  if (ok && with_alpha) {
    const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    ok = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * samples);
  for (int y = 0; ok && y < image.height; ++y) {
    const std::uint8_t* src = &image.rgba[static_cast<std::size_t>(y) * image.width * 4];
    for (int x = 0; x < image.width; ++x) {
      for (int s = 0; s < samples; ++s) row[x * samples + s] = src[x * 4 + s];
    }
    ok = TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
  }
  // Runs after success and failure alike. It releases the handle and closes the duplicate
  // descriptor, while the caller's descriptor stays open.
  TIFFClose(tif);
  return ok;
}

bool write_gif(const RasterImage& image, int file, std::optional<Rgb> transparent) {
  // GIF stores width and height in 16 bits, so larger images are refused.
  if (!is_consistent(image) || image.width > 0xFFFF || image.height > 0xFFFF) return false;
  const IndexedImage indexed = index_colours(image, transparent);

  // bits is the smallest exponent of at least 1 whose power of two holds the palette. Example: 3
  // colours give 2 bits and a table of 4, with the unused entry black.
  int bits = 1;
  while ((1u << bits) < indexed.palette.size()) ++bits;
  std::vector<GifColorType> colours(std::size_t{1} << bits, GifColorType{0, 0, 0});
  for (std::size_t p = 0; p < indexed.palette.size(); ++p) {
    colours[p] = {indexed.palette[p].r, indexed.palette[p].g, indexed.palette[p].b};
  }
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
  if (map == nullptr) return false;

  // Written into memory by giflib, then into the file.
  std::vector<std::uint8_t> bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, append_gif_bytes, &error);
  if (gif == nullptr) {
    GifFreeMapObject(map);
    return false;
  }
  // Asks for the GIF89 header that the graphic control extension needs.
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, image.width, image.height, 8, 0, map) == GIF_OK;
  if (ok && indexed.transparent_index >= 0) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.UserInputFlag = false;
    control.DelayTime = 0;
    control.TransparentColor = indexed.transparent_index;
    std::array<GifByteType, 4> extension{};
    // Packs the control block into the extension's four bytes and returns how many were used.
    const std::size_t length = EGifGCBToExtension(&control, extension.data());
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length),
                          extension.data()) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> row(static_cast<std::size_t>(image.width));
  for (int y = 0; ok && y < image.height; ++y) {
    const std::uint8_t* src = &indexed.indexes[static_cast<std::size_t>(y) * image.width];
    std::copy(src, src + image.width, row.begin());
    ok = EGifPutLine(gif, row.data(), image.width) == GIF_OK;
  }
  // EGifCloseFile is called before ok is tested, so the handle is released even after a failed
  // step.
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  GifFreeMapObject(map);
  return ok && files::write_file_bytes(file, bytes);
}

bool write_bmp(const RasterImage& image, int file) {
  if (!is_consistent(image)) return false;
  // Each row is padded to a multiple of 4 bytes. Example: width 5 needs 15 bytes and takes 16.
  const std::size_t row_bytes = (static_cast<std::size_t>(image.width) * 3 + 3) / 4 * 4;
  const std::size_t data_bytes = row_bytes * static_cast<std::size_t>(image.height);
  constexpr std::size_t kHeaderBytes = 14 + 40;
  // Totals above 0x7FFFFFFF do not fit the header's size fields, so they are refused before any
  // byte is built.
  if (data_bytes + kHeaderBytes > 0x7FFFFFFF) return false;

  std::vector<std::uint8_t> out;
  out.reserve(kHeaderBytes + data_bytes);
  out.push_back('B');
  out.push_back('M');
  // File header: total size, reserved zeros, and a pixel offset just past the 54 header bytes. The
  // 40-byte info header follows.
  put_u32(out, static_cast<std::uint32_t>(kHeaderBytes + data_bytes));
  put_u32(out, 0);
  put_u32(out, kHeaderBytes);
  put_u32(out, 40);
  put_u32(out, static_cast<std::uint32_t>(image.width));
  put_u32(out, static_cast<std::uint32_t>(image.height));  // positive: rows from the bottom
  put_u16(out, 1);                                         // planes
  put_u16(out, 24);                                        // bits a pixel
  put_u32(out, 0);                                         // no compression
  put_u32(out, static_cast<std::uint32_t>(data_bytes));
  put_u32(out, 2835);  // 72 pixels an inch, in pixels a metre
  put_u32(out, 2835);
  put_u32(out, 0);
  put_u32(out, 0);
  // Rows go from the image's bottom row upwards, each pixel written as blue, green, red.
  for (int y = image.height - 1; y >= 0; --y) {
    const std::size_t first = static_cast<std::size_t>(y) * image.width;
    for (int x = 0; x < image.width; ++x) {
      const Rgb c = pixel_over(image, first + x, kWhite);
      out.push_back(c.b);
      out.push_back(c.g);
      out.push_back(c.r);
    }
    for (std::size_t pad = static_cast<std::size_t>(image.width) * 3; pad < row_bytes; ++pad) {
      out.push_back(0);
    }
  }
  return files::write_file_bytes(file, out);
}

// The P6 header of width, height and maximum sample 255 comes first, then three bytes for each
// pixel, blended over white, from the top row down.
bool write_ppm(const RasterImage& image, int file) {
  if (!is_consistent(image)) return false;
  const std::string header =
      "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
  std::vector<std::uint8_t> out(header.begin(), header.end());
  const std::size_t pixels = image.rgba.size() / 4;
  out.reserve(out.size() + pixels * 3);
  for (std::size_t i = 0; i < pixels; ++i) {
    const Rgb c = pixel_over(image, i, kWhite);
    out.push_back(c.r);
    out.push_back(c.g);
    out.push_back(c.b);
  }
  return files::write_file_bytes(file, out);
}

}  // namespace quorim::kit
