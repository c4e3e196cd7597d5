// The raster streams' framing against libcups' own raster writer and reader: the
// bytes of the sync word and page headers are the ones libcups writes for the same
// pages, and a drawn document reads back through libcups page by page.
#include "sheets/raster_stream.h"

#include <cups/cups.h>
#include <cups/raster.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sheets/paper.h"
#include "sheets/sheet_renderer.h"
#include "sheets/sheet_text.h"

namespace pagetwin {
namespace {

// The write callback and its buffer in one: cupsRasterOpenIO hands `context` back on each write,
// so `put` is static and finds the object through it. It reports the full length, since libcups
// takes a smaller count as a failed write.
struct Bytes {
  std::vector<unsigned char> data;
  static ssize_t put(void* context, unsigned char* bytes, size_t length) {
    auto& self = *static_cast<Bytes*>(context);
    self.data.insert(self.data.end(), bytes, bytes + length);
    return static_cast<ssize_t>(length);
  }
};

class StringSink : public SheetSink {
 public:
  bool write(const unsigned char* data, size_t size) override {
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }
  std::vector<unsigned char> bytes;
};

// libcups' header for gray pages of the named paper, one-sided unless `sides` says otherwise.
cups_page_header2_t cups_header(const char* media, int dpi, unsigned pages, const char* sides = "one-sided",
                                const char* sheet_back = nullptr) {
  // Zeroed, so that a paper libcups doesn't know gives back an empty header. The checks are EXPECT
  // because a function that returns a value can't use ASSERT, hence the early return before `m` is
  // used.
  cups_page_header2_t h{};
  pwg_media_t* m = pwgMediaForPWG(media);
  EXPECT_NE(m, nullptr) << media;
  if (!m) return h;
  EXPECT_TRUE(cupsRasterInitPWGHeader(&h, m, "sgray_8", dpi, dpi, sides, sheet_back)) << media;
  // Set after cupsRasterInitPWGHeader, which fills the whole header anew and would wipe a count
  // set before it.
  h.cupsInteger[CUPS_RASTER_PWG_TotalPageCount] = pages;
  return h;
}

// What libcups writes for `pages` page headers and no rows.
std::vector<unsigned char> cups_stream(RasterKind kind, cups_page_header2_t header, unsigned pages) {
  Bytes out;
  cups_raster_t* r =
      cupsRasterOpenIO(&Bytes::put, &out, kind == RasterKind::pwg ? CUPS_RASTER_WRITE_PWG : CUPS_RASTER_WRITE_APPLE);
  for (unsigned i = 0; i < pages; ++i) EXPECT_TRUE(cupsRasterWriteHeader2(r, &header));
  // Closed before `out` is read, while the buffer that the callback writes to is still alive.
  cupsRasterClose(r);
  return out.data;
}

std::vector<unsigned char> our_stream(RasterKind kind, const RasterHeader& header, unsigned pages) {
  std::vector<unsigned char> out;
  append_raster_start(kind, out);
  // Only the first page is marked as first: an Apple stream states its page count once, ahead of
  // its pages, so a later header must not bring it again.
  for (unsigned i = 0; i < pages; ++i) append_page_header(kind, header, i == 0, out);
  return out;
}

// Where two streams first differ, for the failure's message.
std::string first_difference(const std::vector<unsigned char>& ours, const std::vector<unsigned char>& theirs) {
  // Stops at the first unequal byte or at the end of the shorter stream. Five bytes against the
  // same first four give "byte 4 of 5 (libcups: 4)"; "none" needs equal bytes and equal lengths.
  size_t at = 0;
  while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at]) ++at;
  if (at == ours.size() && at == theirs.size()) return "none";
  return "byte " + std::to_string(at) + " of " + std::to_string(ours.size()) +
         " (libcups: " + std::to_string(theirs.size()) + ")";
}

RasterHeader header_for(const char* media, unsigned dpi, unsigned pages) {
  const auto paper = find_paper(media);
  EXPECT_TRUE(paper) << media;
  // Points back to hundredths of a millimetre, libcups' own unit. A4's 595.28 points come to
  // 21000.15 and round to 21000, so the size matches libcups' table despite the points' rounding.
  // `media` must be a name that find_paper knows, as the optional is read whatever the check above
  // says.
  const long width = std::lround(paper->width * 2540 / 72);
  const long height = std::lround(paper->height * 2540 / 72);
  auto header = gray_raster_header(paper->name, width, height, dpi);
  EXPECT_TRUE(header) << media;
  header->total_pages = pages;
  return *header;
}

struct PageCase {
  const char* media;
  unsigned dpi;
};
// Sizes that don't all fall on whole pixels, so that a different rounding shows: A4 at 300 dpi is
// 3507.87 pixels high and libcups says 3507; 3.5 by 5.25 inches at 203 dpi is 710.5 by 1065.75 and
// becomes 710 by 1065.
constexpr PageCase page_cases[] = {
    {"na_letter_8.5x11in", 300}, {"na_letter_8.5x11in", 600}, {"iso_a4_210x297mm", 300},
    {"iso_a4_210x297mm", 600},   {"na_legal_8.5x14in", 75},   {"custom_min_3.5x5.25in", 203},
};

TEST(RasterStream, HeadersAreTheBytesLibcupsWrites) {
  for (const PageCase& c : page_cases)
    for (const RasterKind kind : {RasterKind::pwg, RasterKind::apple}) {
      SCOPED_TRACE(std::string(c.media) + " at " + std::to_string(c.dpi) +
                   (kind == RasterKind::pwg ? " dpi, PWG" : " dpi, Apple"));
      // Three pages rather than one, so that a page count repeated or left out after the first
      // header shifts the bytes and shows. The total in the header and the number of headers
      // written are kept the same.
      const auto ours = our_stream(kind, header_for(c.media, c.dpi, 3), 3);
      const auto theirs = cups_stream(kind, cups_header(c.media, static_cast<int>(c.dpi), 3), 3);
      EXPECT_EQ(first_difference(ours, theirs), "none");
    }
}

TEST(RasterStream, SizesAreLibcupsSizes) {
  for (const PageCase& c : page_cases) {
    SCOPED_TRACE(std::string(c.media) + " at " + std::to_string(c.dpi));
    const RasterHeader ours = header_for(c.media, c.dpi, 1);
    const cups_page_header2_t theirs = cups_header(c.media, static_cast<int>(c.dpi), 1);
    EXPECT_EQ(ours.width, theirs.cupsWidth);
    EXPECT_EQ(ours.height, theirs.cupsHeight);
    EXPECT_EQ(ours.bytes_per_line, theirs.cupsBytesPerLine);
    EXPECT_EQ(ours.page_width, theirs.PageSize[0]);
    EXPECT_EQ(ours.page_height, theirs.PageSize[1]);
    EXPECT_EQ(ours.media_name, theirs.cupsPageSizeName);
  }
  // 10000 inches at 2400 dpi would be 24,000,000 pixels on each side, and a paper of no size would
  // have no pixels at all: for both there must be no header rather than a wrong one.
  EXPECT_FALSE(gray_raster_header("custom_huge_10000x10000in", 25400000, 25400000, 2400));
  EXPECT_FALSE(gray_raster_header("custom_none_0x0in", 0, 0, 300));
}

// The fields a back side needs: the same bytes as libcups' for two-sided pages.
TEST(RasterStream, TwoSidedHeadersAreTheBytesLibcupsWrites) {
  struct Case {
    const char* sides;
    const char* sheet_back;
  };
  const Case cases[] = {{"two-sided-long-edge", "normal"},
                        {"two-sided-long-edge", "flipped"},
                        {"two-sided-long-edge", "rotated"},
                        {"two-sided-short-edge", "flipped"},
                        {"two-sided-short-edge", "manual-tumble"}};
  for (const Case& c : cases)
    for (const RasterKind kind : {RasterKind::pwg, RasterKind::apple}) {
      SCOPED_TRACE(std::string(c.sides) + ", back " + c.sheet_back + (kind == RasterKind::pwg ? ", PWG" : ", Apple"));
      const cups_page_header2_t theirs = cups_header("iso_a4_210x297mm", 300, 2, c.sides, c.sheet_back);
      RasterHeader ours = header_for("iso_a4_210x297mm", 300, 2);
      // These four values are copied from libcups' header, so the test checks where and how they
      // are written, not how the renderer chooses them.
      ours.duplex = theirs.Duplex;
      ours.tumble = theirs.Tumble;
      // libcups keeps the transforms in unsigned fields, where minus one is 0xffffffff; the cast
      // brings back the signed value that our header holds.
      ours.cross_feed_transform = static_cast<int>(theirs.cupsInteger[CUPS_RASTER_PWG_CrossFeedTransform]);
      ours.feed_transform = static_cast<int>(theirs.cupsInteger[CUPS_RASTER_PWG_FeedTransform]);
      EXPECT_EQ(first_difference(our_stream(kind, ours, 2), cups_stream(kind, theirs, 2)), "none");
    }
}

// Rows of every shape the encoder meets, each written and read back through libcups:
// lone pixels between pairs (the longest encoding), literals of 128 and more, runs
// past 128, blank stretches ending in ink, and rows of one to three pixels. The
// buffer has room to spare, so a row written past its end would show as lost pixels.
TEST(RasterStream, InkRowsReadBackThroughLibcups) {
  const auto row_of = [](size_t width, auto pixel) {
    std::vector<unsigned char> row(width);
    for (size_t x = 0; x < width; ++x) row[x] = static_cast<unsigned char>(pixel(x));
    return row;
  };
  struct Case {
    const char* shape;
    std::vector<unsigned char> ink;
  };
  // A run or a literal holds at most 128 pixels, and the widths are chosen around that. In the
  // first row a lone pixel and a pair take two bytes each, so 301 pixels need 402. The second has
  // no equal neighbours and splits into literals of 128, 128 and 44. The full row of 257 leaves
  // one pixel after two whole runs, and 129 equal pixels leave one after the first.
  const Case cases[] = {
      {"a lone pixel before each pair", row_of(301, [](size_t x) { return x % 3 == 0 ? 40 + x % 7 : 200; })},
      {"no two pixels alike", row_of(300, [](size_t x) { return (x * 7 + 1) % 251; })},
      {"blank", row_of(1000, [](size_t) { return 0; })},
      {"full", row_of(257, [](size_t) { return 255; })},
      {"blank then a pair", row_of(132, [](size_t x) { return x < 130 ? 0 : 9; })},
      {"runs of 128 and 129", row_of(257, [](size_t x) { return x < 128 ? 3 : 4; })},
      {"one pixel", row_of(1, [](size_t) { return 17; })},
      {"two pixels", row_of(2, [](size_t x) { return x; })},
      {"three pixels", row_of(3, [](size_t x) { return x == 2 ? 1 : 0; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    const size_t width = c.ink.size();
    // At 2540 dots an inch a dot is a hundredth of a millimetre.
    auto header = gray_raster_header("custom_row_1x1in", static_cast<long>(width), 3, 2540);
    ASSERT_TRUE(header);
    ASSERT_EQ(header->width, width);
    ASSERT_EQ(header->height, 3u);
    header->total_pages = 1;
    std::vector<unsigned char> stream;
    // Capacity, not size: only stream.size() bytes go to the file below, so anything the encoder
    // put beyond the size it settles on would be missing when libcups reads the row.
    stream.reserve(1 << 16);
    append_raster_start(RasterKind::pwg, stream);
    append_page_header(RasterKind::pwg, *header, true, stream);
    append_ink_row(c.ink.data(), width, 2, stream);  // the row and two repeats fill the page

    FILE* feed = tmpfile();
    ASSERT_NE(feed, nullptr);
    fwrite(stream.data(), 1, stream.size(), feed);
    // rewind flushes what fwrite buffered and moves the descriptor back to the start. libcups
    // reads through the descriptor, not through `feed`, so without this it would find neither the
    // data nor its beginning.
    rewind(feed);
    cups_raster_t* r = cupsRasterOpen(fileno(feed), CUPS_RASTER_READ);
    cups_page_header2_t got;
    ASSERT_TRUE(r && cupsRasterReadHeader2(r, &got));
    std::vector<unsigned char> want(width), row(width);
    // The encoder takes ink, the stream holds gray: 0 ink reads back as 255, white, and 17 as 238.
    for (size_t x = 0; x < width; ++x) want[x] = static_cast<unsigned char>(255 - c.ink[x]);
    for (int y = 0; y < 3; ++y) {
      ASSERT_EQ(cupsRasterReadPixels(r, row.data(), static_cast<unsigned>(width)), width) << "row " << y;
      EXPECT_EQ(row, want) << "row " << y;
    }
    // The reader goes first, as it still uses the descriptor that fclose closes; closing the
    // reader leaves the descriptor open.
    cupsRasterClose(r);
    fclose(feed);
  }
}

std::string numbered_pages(int pages) {
  std::string text;
  // 66 lines fill a sheet, so two pages are 132 lines and the second ends exactly at its last
  // line.
  for (int line = 1; line <= pages * 66; ++line) text += "line " + std::to_string(line) + "\r\n";
  return text;
}

// A drawn document, as libcups reads it: every page's header field by field and all its rows.
TEST(RasterStream, DrawnDocumentsReadBackThroughLibcups) {
  for (const PageCase& c : page_cases)
    for (const SheetFormat format : {SheetFormat::pwg_raster, SheetFormat::apple_raster}) {
      SCOPED_TRACE(std::string(c.media) + " at " + std::to_string(c.dpi) + " dpi, " + sheet_format_mime_type(format));
      SheetRequest request;
      request.setup.paper = *find_paper(c.media);
      request.format = format;
      request.resolution = static_cast<int>(c.dpi);
      const std::string text = numbered_pages(2);
      TextPageSource source(text);
      StringSink sink;
      SheetObserver observer;
      ASSERT_EQ(draw_sheets(source, request, sink, observer).status, SheetOutcome::Status::done);

      const cups_page_header2_t want = cups_header(c.media, static_cast<int>(c.dpi), 2);
      const RasterKind kind = format == SheetFormat::pwg_raster ? RasterKind::pwg : RasterKind::apple;
      // One page header is enough here: the sync word, an Apple stream's page count and the first
      // header stand before the first row, so they must be a prefix of what was drawn. The size
      // check before the comparison keeps std::equal from reading past the sink's bytes.
      const auto framing = cups_stream(kind, want, 1);
      ASSERT_GE(sink.bytes.size(), framing.size());
      EXPECT_TRUE(std::equal(framing.begin(), framing.end(), sink.bytes.begin())) << "the stream's start";

      FILE* feed = tmpfile();
      ASSERT_NE(feed, nullptr);
      fwrite(sink.bytes.data(), 1, sink.bytes.size(), feed);
      rewind(feed);
      cups_raster_t* r = cupsRasterOpen(fileno(feed), CUPS_RASTER_READ);
      ASSERT_NE(r, nullptr);
      cups_page_header2_t got;
      int pages = 0;
      std::vector<unsigned char> row;
      // Ends at the first header that can't be read, be it the end of the file or a broken stream;
      // the page count after the loop tells the two apart.
      while (cupsRasterReadHeader2(r, &got)) {
        ++pages;
        SCOPED_TRACE("page " + std::to_string(pages));
        EXPECT_EQ(got.cupsWidth, want.cupsWidth);
        EXPECT_EQ(got.cupsHeight, want.cupsHeight);
        EXPECT_EQ(got.cupsBytesPerLine, want.cupsBytesPerLine);
        EXPECT_EQ(got.cupsBitsPerColor, 8u);
        EXPECT_EQ(got.cupsBitsPerPixel, 8u);
        EXPECT_EQ(got.HWResolution[0], c.dpi);
        EXPECT_EQ(got.HWResolution[1], c.dpi);
        EXPECT_EQ(got.cupsNumColors, 1u);
        // libcups' reader keeps an Apple stream's page count to itself; its bytes are checked above.
        if (kind == RasterKind::pwg) {
          EXPECT_EQ(got.cupsInteger[CUPS_RASTER_PWG_TotalPageCount], 2u);
          EXPECT_EQ(got.cupsColorSpace, CUPS_CSPACE_SW);
          EXPECT_EQ(got.PageSize[0], want.PageSize[0]);
          EXPECT_EQ(got.PageSize[1], want.PageSize[1]);
          EXPECT_EQ(got.ImagingBoundingBox[2], want.ImagingBoundingBox[2]);
          EXPECT_EQ(got.ImagingBoundingBox[3], want.ImagingBoundingBox[3]);
          EXPECT_STREQ(got.cupsPageSizeName, c.media);
          EXPECT_STREQ(got.MediaClass, "PwgRaster");
          EXPECT_EQ(got.cupsInteger[CUPS_RASTER_PWG_CrossFeedTransform], 1u);
          EXPECT_EQ(got.cupsInteger[CUPS_RASTER_PWG_FeedTransform], 1u);
          EXPECT_EQ(got.cupsInteger[CUPS_RASTER_PWG_AlternatePrimary], 0x00ffffffu);
        }
        row.resize(got.cupsBytesPerLine);
        unsigned rows = 0, inked = 0;
        for (; rows < got.cupsHeight; ++rows) {
          // A short read leaves the loop with `rows` below the height, which the check after it
          // reports with the row count reached.
          if (cupsRasterReadPixels(r, row.data(), got.cupsBytesPerLine) != got.cupsBytesPerLine) break;
          // Counts rows with at least one pixel that isn't white, so a page of the right size but
          // without its text still fails.
          inked += std::any_of(row.begin(), row.end(), [](unsigned char gray) { return gray != 255; });
        }
        EXPECT_EQ(rows, got.cupsHeight) << "the page's rows end early";
        EXPECT_GT(inked, 0u) << "the page's text is missing";
      }
      EXPECT_EQ(pages, 2);
      cupsRasterClose(r);
      fclose(feed);
    }
}

TEST(RasterStream, AnEmptyDocumentIsLibcupsEmptyStream) {
  for (const SheetFormat format : {SheetFormat::pwg_raster, SheetFormat::apple_raster}) {
    SCOPED_TRACE(sheet_format_mime_type(format));
    SheetRequest request;
    request.setup.paper = *find_paper("a4");
    request.format = format;
    TextPageSource source("");
    StringSink sink;
    SheetObserver observer;
    ASSERT_EQ(draw_sheets(source, request, sink, observer).status, SheetOutcome::Status::done);
    const RasterKind kind = format == SheetFormat::pwg_raster ? RasterKind::pwg : RasterKind::apple;
    // With no pages cups_stream writes no page header, so the paper and the 300 dpi given here
    // never reach the bytes: what is compared is the start of the stream alone.
    EXPECT_EQ(first_difference(sink.bytes, cups_stream(kind, cups_header("iso_a4_210x297mm", 300, 0), 0)), "none");
  }
}

// A paper made by hand, whose name says nothing, is named by its size as libcups names a size outside its table.
TEST(RasterStream, APaperWithoutANameIsNamedForItsSize) {
  struct Case {
    int width, height;  // hundredths of a millimetre
  };
  // 10795 by 22860 is 4.25 by 9 inches and 25400 is 10 inches, both whole quarter inches; 123.45
  // by 234.56 mm is not, so names in either unit are met.
  for (const Case c : {Case{10795, 22860}, Case{12345, 23456}, Case{25400, 25400}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    SheetRequest request;
    request.setup.paper = Paper{"", c.width * 72.0 / 2540, c.height * 72.0 / 2540};
    request.format = SheetFormat::pwg_raster;
    request.resolution = 72;
    TextPageSource source("one line\r\n");
    StringSink sink;
    SheetObserver observer;
    ASSERT_EQ(draw_sheets(source, request, sink, observer).status, SheetOutcome::Status::done);
    // libcups keeps a size it makes up in storage of its own that a later lookup may overwrite, so
    // the name is used before any other call.
    pwg_media_t* media = pwgMediaForSize(c.width, c.height);
    ASSERT_NE(media, nullptr);
    ASSERT_GE(sink.bytes.size(), 4u + 1796u);
    // The stream is a 4-byte sync word and then a header of 1796 bytes, whose last field is the
    // 64-byte page size name: 1732 + 64 = 1796. The size check above keeps this read inside the
    // buffer.
    EXPECT_STREQ(reinterpret_cast<const char*>(sink.bytes.data()) + 4 + 1732, media->pwg);
  }
}

}  // namespace
}  // namespace pagetwin
