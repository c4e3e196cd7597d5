// The framing of PWG raster and Apple raster (URF) streams of 8-bit gray pages: the
// stream's sync word and each page's header, as a printer reads them. The rows that
// follow a header are encoded by the caller.
//
// A PWG page header is 1796 bytes of big-endian words and NUL-padded strings at
// fixed places (the layout of the raster format's version 2 header, most of it
// zero); an Apple page header is 32 bytes, and the first one is preceded by the
// document's page count.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pagetwin {

enum class RasterKind { pwg, apple };

// What the page headers say: all pages of a document share one.
struct RasterHeader {
  std::string media_name;   // the PWG self-describing name
  unsigned page_width = 0;  // points, whole
  unsigned page_height = 0;
  unsigned resolution = 0;  // dots an inch, both ways
  unsigned width = 0;       // dots
  unsigned height = 0;
  unsigned bytes_per_line = 0;  // one byte a dot
  unsigned total_pages = 0;
  bool duplex = false, tumble = false;
  int cross_feed_transform = 1;  // 1 or -1: how a back side is turned
  int feed_transform = 1;
};

// The header for pages `width` by `height` hundredths of a millimetre at
// `resolution` dots an inch, or none where a page would have more than 2^24 dots a side.
std::optional<RasterHeader> gray_raster_header(const std::string& media_name, long width, long height,
                                               unsigned resolution);

// The bytes that open a stream.
void append_raster_start(RasterKind kind, std::vector<unsigned char>& out);

// The bytes that come before a page's rows; `first` for the document's first page.
void append_page_header(RasterKind kind, const RasterHeader& header, bool first, std::vector<unsigned char>& out);

// One row of `width` pixels of ink coverage (0 none, 255 full), written as both
// formats encode a gray row (255 white) that stands `repeats` more times below.
void append_ink_row(const unsigned char* ink, size_t width, unsigned char repeats, std::vector<unsigned char>& out);

}  // namespace pagetwin
