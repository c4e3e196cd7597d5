// The renderer's arithmetic: paper names, the geometry of a sheet, pages read back
// from page files, and a line's characters set at their columns.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "pages/page_geometry.h"
#include "sheets/paper.h"
#include "sheets/sheet_geometry.h"
#include "sheets/sheet_pages.h"
#include "sheets/sheet_text.h"

namespace pagetwin {
namespace {

// The renderer's sheet is the splitter's page.
static_assert(SheetSetup{}.page_lines == page_length);

TEST(Paper, NamesInEverySpellingCupsUses) {
  struct Case {
    const char* name;
    double width, height;  // points
  };
  // clang-format off
  const Case cases[] = {
      {"letter", 612, 792}, {"Letter", 612, 792}, {"na_letter_8.5x11in", 612, 792}, {"na-letter", 612, 792},
      {"a4", 595.28, 841.89}, {"iso_a4_210x297mm", 595.28, 841.89}, {"A4", 595.28, 841.89},
      {"legal", 612, 1008}, {"na_legal_8.5x14in", 612, 1008},
      {"a5", 419.53, 595.28}, {"executive", 522, 756}, {"na_ledger_11x17in", 792, 1224},
      {"custom_foo_5x7in", 360, 504},  // a self-describing name outside the table
  };
  // clang-format on
  for (const Case& c : cases) {
    const auto paper = find_paper(c.name);
    ASSERT_TRUE(paper) << c.name;
    EXPECT_NEAR(paper->width, c.width, 0.01) << c.name;
    EXPECT_NEAR(paper->height, c.height, 0.01) << c.name;
  }
  // A name must be in the table or carry its size. "iso_a4" does neither, though "a4" and the full
  // name are both known.
  for (const char* unknown : {"", "papyrus", "iso_a4"}) EXPECT_FALSE(find_paper(unknown)) << unknown;
}

TEST(Paper, MarginsFromIppUnits) {
  EXPECT_EQ(Margins{}, (Margins{18, 18, 18, 18}));
  // The order is left, right, top, bottom. 2540 units are an inch of 72 points, so 635 is 18
  // points and 1270 is 36; a zero margin stays zero and is not replaced by the default 18.
  const Margins m = Margins::from_hundredths_mm(635, 635, 1270, 0);
  EXPECT_NEAR(m.left, 18, 1e-9);
  EXPECT_NEAR(m.top, 36, 1e-9);
  EXPECT_EQ(m.bottom, 0);
}

// Paper x pitch x lines on the page -> line pitch, em, whole columns at the pitch,
// and the condensing of the widest line. Lines stand 6 to the inch unless the
// printable length (the paper less a quarter inch at each edge) must hold more; the
// em is the advance at the pitch (DejaVu Sans Mono's 0.602 em) unless lines stand
// closer than 0.95 of it.
TEST(SheetGeometry, PitchLinesAndCondensing) {
  // On Letter 756 points are printable. At 12 points the 65 steps between 66 lines alone take 780,
  // so the lines stand 11.4166 apart. The columns are the printable width over the advance,
  // rounded down: A4's 559.28 / 7.2 gives 77. A line of 80 columns there needs 576 points, so it
  // is condensed by 559.28 / 576.
  struct Case {
    const char* paper;
    int pitch;
    size_t lines;
    size_t widest;  // columns of the page's widest line
    double line_pitch, font_size;
    int columns;
    double condensing;
  };
  // clang-format off
  const Case cases[] = {
      // Letter: 8 x 10.5 in printable, 66 lines do not fit at 6 an inch.
      {"letter", 10, 66, 80, 11.4166, 11.9591, 80, 1},
      {"letter", 10, 10, 80, 11.4166, 11.9591, 80, 1},    // a short page keeps the sheet's pitch
      {"letter", 10, 80, 80, 9.4239, 9.8878, 80, 1},      // a long formfeed page stands closer, smaller
      {"letter", 10, 100, 80, 7.5436, 7.8903, 80, 1},
      {"letter", 10, 66, 100, 11.4166, 11.9591, 80, 0.8}, // 100 columns in 80
      {"letter", 12, 66, 96, 11.4523, 9.9659, 96, 1},
      {"letter", 12, 66, 200, 11.4523, 9.9659, 96, 0.48},
      {"letter", 17, 66, 136, 11.5048, 7.0348, 136, 1},
      {"letter", 17, 66, 266, 11.5048, 7.0348, 136, 136.0 / 266},
      // A4: 7.77 x 11.19 in printable, 66 lines fit at 6 an inch.
      {"a4", 10, 66, 77, 12, 11.9591, 77, 1},
      {"a4", 10, 66, 80, 12, 11.9591, 77, 559.28 / 576},
      {"a4", 12, 66, 93, 12, 9.9659, 93, 1},
      {"a4", 10, 80, 60, 10.0456, 10.5525, 77, 1},
      {"a4", 17, 100, 132, 8.0576, 7.0348, 132, 1},
      // Legal: 66 lines take 11 of its 13.5 printable inches.
      {"legal", 10, 66, 80, 12, 11.9591, 80, 1},
      {"legal", 10, 100, 80, 9.6984, 10.1869, 80, 1},
  };
  // clang-format on
  const FaceMeasures face;
  for (const Case& c : cases) {
    SheetSetup setup;
    setup.paper = *find_paper(c.paper);
    setup.pitch = c.pitch;
    // The geometry depends on the page's line count but not on its widest line; condensing is
    // worked out afterwards for a width, so one long line leaves the others at their full advance.
    const SheetGeometry g = sheet_geometry(setup, c.lines, face);
    const std::string row = std::string(c.paper) + " " + std::to_string(c.pitch) + " cpi, " + std::to_string(c.lines) +
                            " lines, " + std::to_string(c.widest) + " columns";
    EXPECT_NEAR(g.line_pitch, c.line_pitch, 0.001) << row;
    EXPECT_NEAR(g.font_size, c.font_size, 0.001) << row;
    EXPECT_EQ(g.columns, c.columns) << row;
    EXPECT_NEAR(condensing(g, c.widest), c.condensing, 0.001) << row;
    // Whatever the case, the page's lines and its widest line stay inside the printable area.
    const double last_baseline =
        g.first_baseline + static_cast<double>(std::max<size_t>(c.lines, 66) - 1) * g.line_pitch;
    // Checked from the top of the first line's glyphs to the bottom of the last one's, not between
    // baselines. A page shorter than 66 lines is measured as 66, because it keeps the full sheet's
    // pitch. The 1e-6 only absorbs floating-point rounding.
    EXPECT_GE(g.first_baseline - face.ascent * g.font_size, g.top - 1e-6) << row;
    EXPECT_LE(last_baseline + face.descent * g.font_size, g.top + g.height + 1e-6) << row;
    EXPECT_LE(static_cast<double>(c.widest) * g.advance * condensing(g, c.widest), g.width + 1e-6) << row;
  }
}

TEST(SheetGeometry, MarginsTakeTheirEdges) {
  SheetSetup setup;
  setup.paper = *find_paper("letter");
  // Four different values, so that two edges taken for each other change a result: left and right
  // take 54 points off the width, top and bottom 36 off the height.
  setup.margins = Margins{36, 18, 9, 27};
  const SheetGeometry g = sheet_geometry(setup, 66);
  EXPECT_EQ(g.left, 36);
  EXPECT_EQ(g.top, 9);
  EXPECT_EQ(g.width, 612 - 54);
  EXPECT_EQ(g.height, 792 - 36);
  EXPECT_EQ(g.columns, 77);  // 558 points at 7.2
}

std::vector<std::vector<std::string>> read_pages(const std::string& bytes, SheetBreaks breaks, int page_lines = 66) {
  TextPageSource source(bytes);
  PageReader reader(source, breaks, page_lines);
  std::vector<std::vector<std::string>> pages;
  // The reader hands out views, so each page is copied into strings before the next call fills the
  // vector again.
  std::vector<std::string_view> lines;
  while (reader.next(lines)) pages.emplace_back(lines.begin(), lines.end());
  // A loop that ended on a read error would otherwise look like a file with fewer pages.
  EXPECT_EQ(reader.error(), 0);
  return pages;
}

std::string numbered_lines(int from, int count) {
  std::string text;
  for (int i = from; i < from + count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

TEST(PageReader, PagesAsTheSheetsHoldThem) {
  using Pages = std::vector<std::vector<std::string>>;
  struct Case {
    const char* what;
    std::string bytes;
    SheetBreaks breaks;
    std::vector<size_t> lines_per_page;
  };
  // A formfeed ends a page but opens none by itself: one at the end of the file adds nothing,
  // while two in a row have a page of no lines between them. A line end after the last formfeed is
  // already a page of one empty line. By sheets, an 80-line page breaks into 66 and 14; by
  // formfeeds it stays whole up to 132 lines, twice the sheet, so 300 lines come as 132, 132 and
  // 36.
  const Case cases[] = {
      {"empty file", "", SheetBreaks::sheets, {}},
      {"one short page", "a\r\nb\r\n", SheetBreaks::sheets, {2}},
      {"last line without its end", "a\r\nb", SheetBreaks::sheets, {2}},
      {"two full sheets and a line", numbered_lines(1, 133), SheetBreaks::sheets, {66, 66, 1}},
      {"a formfeed behind a full sheet is that sheet's end",
       numbered_lines(1, 66) + "\f" + numbered_lines(67, 3) + "\f",
       SheetBreaks::sheets,
       {66, 3}},
      {"a formfeed ends a short page", "a\r\n\fb\r\n", SheetBreaks::sheets, {1, 1}},
      {"formfeed pages longer than a sheet",
       numbered_lines(1, 80) + "\f" + numbered_lines(81, 80) + "\f",
       SheetBreaks::formfeeds,
       {80, 80}},
      {"the same pages by sheets",
       numbered_lines(1, 80) + "\f" + numbered_lines(81, 80) + "\f",
       SheetBreaks::sheets,
       {66, 14, 66, 14}},
      {"a formfeed alone is a blank sheet", "a\r\n\f\fb\r\n\f", SheetBreaks::formfeeds, {1, 0, 1}},
      {"bytes after the last formfeed are a sheet", "a\r\n\f\r\n", SheetBreaks::formfeeds, {1, 1}},
      {"text after a formfeed opens the next page", "ab\fcd\r\n", SheetBreaks::formfeeds, {1, 1}},
      {"a formfeed page goes on past twice a sheet's lines",
       numbered_lines(1, 300) + "\f",
       SheetBreaks::formfeeds,
       {132, 132, 36}},
  };
  for (const Case& c : cases) {
    const Pages pages = read_pages(c.bytes, c.breaks);
    std::vector<size_t> counts;
    for (const auto& page : pages) counts.push_back(page.size());
    EXPECT_EQ(counts, c.lines_per_page) << c.what;
    // A fresh source, since the one in read_pages has been read to its end. The count must agree
    // with the pages read, blank ones included, because an Apple raster states it before a page is
    // drawn.
    TextPageSource source(c.bytes);
    EXPECT_EQ(count_pages(source, c.breaks, 66), static_cast<long>(c.lines_per_page.size())) << c.what;
  }
}

TEST(PageReader, LinesLoseOnlyTheirLineEnds) {
  // The length is given because a string made from the literal alone would stop at the NUL.
  const std::string nul("x\0y", 3);
  const auto pages = read_pages("  gutter\r\n\r\nunix\nlone\rcr\r\n" + nul + "\r\nab\fcd", SheetBreaks::formfeeds);
  ASSERT_EQ(pages.size(), 2u);
  // Both CR LF and a bare LF end a line and are dropped. A CR without LF stays in the text, as do
  // leading blanks and the NUL, and the formfeed ends "ab" without leaving a trace.
  EXPECT_EQ(pages[0], (std::vector<std::string>{"  gutter", "", "unix", "lone\rcr", nul, "ab"}));
  EXPECT_EQ(pages[1], (std::vector<std::string>{"cd"}));
}

TEST(PageReader, PagesLongerThanTheReadBuffer) {
  std::string bytes;
  for (int page = 0; page < 3; ++page) bytes += std::string(100000, 'x') + "\r\n" + numbered_lines(1, 65);
  const auto pages = read_pages(bytes, SheetBreaks::sheets);
  ASSERT_EQ(pages.size(), 3u);
  for (const auto& page : pages) {
    EXPECT_EQ(page.size(), 66u);
    EXPECT_EQ(page[0].size(), 100000u);
    EXPECT_EQ(page[65], "line 65");
  }
}

// A cell with its own text in place of an offset into the line's text, so that cells can be
// compared with literals and printed by gtest when they differ.
struct SetCell {
  uint32_t column;
  int width;
  std::string text;
  bool operator==(const SetCell&) const = default;
  friend void PrintTo(const SetCell& c, std::ostream* os) {
    *os << "{" << c.column << ", " << c.width << ", \"" << c.text << "\"}";
  }
};

std::vector<SetCell> cells_of(std::string_view line, size_t* columns = nullptr) {
  SetLine set;
  set_line(line, set);
  std::vector<SetCell> cells;
  // `text` and `length` are a byte range in set.text, the converted UTF-8, not in the line that
  // was passed in: the single byte f6 comes out as two bytes there.
  for (const TextCell& c : set.cells) cells.push_back({c.column, c.width, set.text.substr(c.text, c.length)});
  if (columns) *columns = set.columns;
  return cells;
}

TEST(SetLine, CharactersAtTheirColumns) {
  struct Case {
    const char* what;
    std::string line;
    std::vector<SetCell> cells;
    size_t columns;
  };
  // A tab goes to the next multiple of 8: from column 9 to 16, and a second one to 24. Bytes that
  // aren't valid UTF-8 are read one by one as Windows-1252, so the cut sequence e6 97 becomes an
  // ae ligature and a dash. A mark without a letter gets a no-break space to stand on. Controls
  // draw nothing but keep their column, so the b after three of them is at column 4.
  const Case cases[] = {
      {"ascii, blanks left out", "a b", {{0, 1, "a"}, {2, 1, "b"}}, 3},
      {"tabs to stops of 8", "a\tb\t\tc", {{0, 1, "a"}, {8, 1, "b"}, {24, 1, "c"}}, 25},
      {"utf-8", "S\xc3\xb6ren", {{0, 1, "S"}, {1, 1, "\xc3\xb6"}, {2, 1, "r"}, {3, 1, "e"}, {4, 1, "n"}}, 5},
      {"latin-1 byte", "S\xf6r", {{0, 1, "S"}, {1, 1, "\xc3\xb6"}, {2, 1, "r"}}, 3},
      {"windows quotes", "\x93q\x94", {{0, 1, "\xe2\x80\x9c"}, {1, 1, "q"}, {2, 1, "\xe2\x80\x9d"}}, 3},
      {"a byte windows leaves undefined", "\x81", {{0, 1, "\xef\xbf\xbd"}}, 1},
      {"a cut utf-8 sequence is its bytes", "\xe6\x97", {{0, 1, "\xc3\xa6"}, {1, 1, "\xe2\x80\x94"}}, 2},
      {"wide characters take two columns",
       "\xe6\x97\xa5\xe6\x9c\xac!",
       {{0, 2, "\xe6\x97\xa5"}, {2, 2, "\xe6\x9c\xac"}, {4, 1, "!"}},
       5},
      {"a tab after a wide character", "\xe6\x97\xa5\tx", {{0, 2, "\xe6\x97\xa5"}, {8, 1, "x"}}, 9},
      {"combining marks join their letter",
       "Nguye\xcc\x82\xcc\x83n",
       {{0, 1, "N"}, {1, 1, "g"}, {2, 1, "u"}, {3, 1, "y"}, {4, 1, "e\xcc\x82\xcc\x83"}, {5, 1, "n"}},
       6},
      {"a mark on a space", "a \xcc\x81", {{0, 1, "a"}, {1, 1, "\xc2\xa0\xcc\x81"}}, 2},
      {"a mark that opens the line", "\xcc\x81x", {{0, 1, "\xc2\xa0\xcc\x81"}, {1, 1, "x"}}, 2},
      {"controls and NUL are blank columns",
       std::string("a\0\x01\x7f"
                   "b",
                   5),
       {{0, 1, "a"}, {4, 1, "b"}},
       5},
      {"an emoji is wide", "\xf0\x9f\x98\x80.", {{0, 2, "\xf0\x9f\x98\x80"}, {2, 1, "."}}, 3},
  };
  for (const Case& c : cases) {
    size_t columns = 0;
    EXPECT_EQ(cells_of(c.line, &columns), c.cells) << c.what;
    // The width is checked apart from the cells, since it also counts blank columns and the second
    // column of a wide character, and it is what condensing is given.
    EXPECT_EQ(columns, c.columns) << c.what;
  }
}

}  // namespace
}  // namespace pagetwin
