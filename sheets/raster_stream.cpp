#include "sheets/raster_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace pagetwin {

namespace {

constexpr size_t pwg_header_size = 1796;

// Byte offsets in the PWG page header of the fields that it sets.
enum PwgField : size_t {
  media_class = 0,  // 64-byte strings
  media_color = 64,
  media_type = 128,
  print_content_optimize = 192,
  cut_media = 268,  // 4-byte words from here
  duplex = 272,
  hw_resolution = 276,         // 2 words
  imaging_bounding_box = 284,  // 4 words: left, bottom, right, top in points
  page_size = 352,             // 2 words
  tumble = 368,
  width = 372,
  height = 376,
  bits_per_color = 384,
  bits_per_pixel = 388,
  bytes_per_line = 392,
  color_order = 396,
  color_space = 400,
  num_colors = 420,
  total_page_count = 452,  // the first of 16 integers
  cross_feed_transform = 456,
  feed_transform = 460,
  alternate_primary = 480,
  print_quality = 484,
  rendering_intent = 1668,  // 64-byte strings again
  page_size_name = 1732,
};
static_assert(page_size_name + 64 == pwg_header_size);

constexpr unsigned color_order_chunky = 0;
constexpr unsigned color_space_sgray = 18;
constexpr unsigned white = 0x00ffffff;  // the alternate primary: no ink
constexpr unsigned max_dots = 0x00ffffff;

void put_word(unsigned char* at, uint32_t value) {
  at[0] = static_cast<unsigned char>(value >> 24);
  at[1] = static_cast<unsigned char>(value >> 16);
  at[2] = static_cast<unsigned char>(value >> 8);
  at[3] = static_cast<unsigned char>(value);
}

// A string cut to its field, NUL padded (the header's zeros are the padding).
void put_string(unsigned char* at, std::string_view text) {
  std::memcpy(at, text.data(), std::min<size_t>(text.size(), 63));
}

unsigned char* grow(std::vector<unsigned char>& out, size_t size) {
  out.resize(out.size() + size);
  return out.data() + out.size() - size;
}

}  // namespace

std::optional<RasterHeader> gray_raster_header(const std::string& media_name, long width, long height,
                                               unsigned resolution) {
  if (width <= 0 || height <= 0 || resolution == 0) return std::nullopt;
  RasterHeader h;
  h.media_name = media_name;
  // Whole points and whole dots, each rounded down.
  h.page_width = static_cast<unsigned>(72 * width / 2540);
  h.page_height = static_cast<unsigned>(72 * height / 2540);
  const long long dots_wide = static_cast<long long>(width) * resolution / 2540;
  const long long dots_high = static_cast<long long>(height) * resolution / 2540;
  if (dots_wide > max_dots || dots_high > max_dots) return std::nullopt;
  h.resolution = resolution;
  h.width = static_cast<unsigned>(dots_wide);
  h.height = static_cast<unsigned>(dots_high);
  h.bytes_per_line = h.width;
  return h;
}

void append_raster_start(RasterKind kind, std::vector<unsigned char>& out) {
  const std::string_view sync = kind == RasterKind::pwg ? "RaS2" : "UNIR";
  out.insert(out.end(), sync.begin(), sync.end());
}

void append_page_header(RasterKind kind, const RasterHeader& header, bool first, std::vector<unsigned char>& out) {
  if (kind == RasterKind::pwg) {
    unsigned char* h = grow(out, pwg_header_size);
    std::memset(h, 0, pwg_header_size);
    put_string(h + media_class, "PwgRaster");
    put_word(h + duplex, header.duplex);
    put_word(h + hw_resolution, header.resolution);
    put_word(h + hw_resolution + 4, header.resolution);
    put_word(h + imaging_bounding_box + 8, header.page_width);
    put_word(h + imaging_bounding_box + 12, header.page_height);
    put_word(h + page_size, header.page_width);
    put_word(h + page_size + 4, header.page_height);
    put_word(h + tumble, header.tumble);
    put_word(h + width, header.width);
    put_word(h + height, header.height);
    put_word(h + bits_per_color, 8);
    put_word(h + bits_per_pixel, 8);
    put_word(h + bytes_per_line, header.bytes_per_line);
    put_word(h + color_order, color_order_chunky);
    put_word(h + color_space, color_space_sgray);
    put_word(h + num_colors, 1);
    put_word(h + total_page_count, header.total_pages);
    put_word(h + cross_feed_transform, static_cast<uint32_t>(header.cross_feed_transform));
    put_word(h + feed_transform, static_cast<uint32_t>(header.feed_transform));
    put_word(h + alternate_primary, white);
    put_string(h + page_size_name, header.media_name);
    return;
  }
  if (first) {
    // The rest of the sync word, then the document's page count.
    unsigned char* start = grow(out, 8);
    std::memcpy(start, "AST", 4);
    put_word(start + 4, header.total_pages);
  }
  unsigned char* h = grow(out, 32);
  std::memset(h, 0, 32);
  h[0] = 8;  // bits a pixel
  h[1] = 0;  // sgray
  h[2] = !header.duplex ? 1 : header.tumble ? 2 : 3;
  h[3] = 0;  // the printer's default quality
  put_word(h + 12, header.width);
  put_word(h + 16, header.height);
  put_word(h + 20, header.resolution);
}

// The row's repeat count, then runs (a count 0 to 127 of repeats less one, then the
// pixel) and literals (257 less their 2 to 128 pixels, then the pixels; a lone pixel
// is a run of none). Blank stretches, most of a sheet, are skipped a word at a time.
void append_ink_row(const unsigned char* p, size_t width, unsigned char repeats, std::vector<unsigned char>& out) {
  const size_t at = out.size();
  // A lone pixel before a pair takes two bytes, so the row can come to 4/3 of its width.
  out.resize(at + 1 + width + width / 2 + 2);
  unsigned char* o = out.data() + at;
  *o++ = repeats;
  for (size_t x = 0; x < width;) {
    if (x + 1 < width && p[x] == p[x + 1]) {
      size_t n = 2;
      if (p[x] == 0) {
        for (uint64_t word; n + 8 <= 128 && x + n + 8 <= width; n += 8) {
          std::memcpy(&word, p + x + n, 8);
          if (word != 0) break;
        }
      }
      while (n < 128 && x + n < width && p[x + n] == p[x]) ++n;
      *o++ = static_cast<unsigned char>(n - 1);
      *o++ = static_cast<unsigned char>(255 - p[x]);
      x += n;
      continue;
    }
    size_t n = 1;
    while (n < 128 && x + n < width && !(x + n + 1 < width && p[x + n] == p[x + n + 1])) ++n;
    *o++ = n == 1 ? 0 : static_cast<unsigned char>(257 - n);
    for (size_t i = 0; i < n; ++i) *o++ = static_cast<unsigned char>(255 - p[x + i]);
    x += n;
  }
  out.resize(static_cast<size_t>(o - out.data()));
}

}  // namespace pagetwin
