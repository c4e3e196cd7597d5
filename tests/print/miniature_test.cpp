// The sheet miniature cell by cell on small pages: the shades, the gutter, the
// footer row of a numbered page, tabs, and what is not drawn.
#include "print/miniature.h"

#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace pagetwin {
namespace {

using testing_support::ScratchDir;
using testing_support::write_file;

const char blank = static_cast<char>(shades[0]), light = static_cast<char>(shades[1]),
           medium = static_cast<char>(shades[2]), dark = static_cast<char>(shades[3]),
           full = static_cast<char>(shades[4]);

// A miniature row from a picture: ' ' '.' ':' '=' '#' for the five shades.
std::string row_of(const std::string& picture) {
  std::string out;
  for (char ch : picture) out += ch == '.' ? light : ch == ':' ? medium : ch == '=' ? dark : ch == '#' ? full : blank;
  out.resize(miniature_cols, blank);
  return out;
}

std::string repeat_lines(int count, const std::string& line) {
  std::string out;
  for (int i = 0; i < count; ++i) out += line + "\r\n";
  return out;
}

Miniature of(const std::string& page, int pitch) {
  MiniatureBuilder builder(pitch);
  builder.add(page);
  return builder.finish();
}

// At 12 characters per inch the 96 columns give every cell 4 columns of 3 lines.
constexpr int pitch12 = 12;

TEST(Miniature, ShadesByShareOfInk) {
  struct Case {
    int ink, room;
    char shade;
  };
  const Case cases[] = {{0, 12, blank}, {1, 12, light}, {3, 12, light}, {4, 12, medium}, {6, 12, medium},
                        {7, 12, dark},  {9, 12, dark},  {10, 12, full}, {12, 12, full},  {5, 0, blank}};
  for (const Case& c : cases) EXPECT_EQ(static_cast<char>(shade_for(c.ink, c.room)), c.shade) << c.ink << "/" << c.room;
}

TEST(Miniature, AnEmptyPageIsAllBlank) {
  for (const std::string& row : of(repeat_lines(66, ""), pitch12)) EXPECT_EQ(row, row_of(""));
  for (const std::string& row : of("", 10)) EXPECT_EQ(row, row_of(""));
}

TEST(Miniature, TheGutterStaysBlankOnTheFrontAndTheBackIsFull) {
  const std::string text(84, 'x');
  const Miniature front = of(repeat_lines(3, std::string(12, ' ') + text), pitch12);
  const Miniature back = of(repeat_lines(3, text), pitch12);
  EXPECT_EQ(front[0], row_of("   #####################"));
  EXPECT_EQ(back[0], row_of("#####################   "));
  for (int r = 1; r < miniature_rows; ++r) EXPECT_EQ(front[static_cast<size_t>(r)], row_of("")) << r;
}

TEST(Miniature, ANumberedPageShowsItsFooterRow) {
  // 58 text lines, two empty lines, "Page 7" on line 61, five empty lines.
  const std::string page = repeat_lines(58, std::string(96, 'x')) + "\r\n\r\nPage 7\r\n" + repeat_lines(5, "");
  const Miniature m = of(page, pitch12);
  for (int r = 0; r < 19; ++r) EXPECT_EQ(m[static_cast<size_t>(r)], row_of(std::string(24, '#'))) << r;
  EXPECT_EQ(m[19], row_of(std::string(24, ':')));  // line 58: one line of three
  EXPECT_EQ(m[20], row_of(":."));                  // "Page" is 4 of 12, " 7" 1 of 12
  EXPECT_EQ(m[21], row_of(""));
}

TEST(Miniature, TabsFormfeedsAndWhatLiesBeyondThePage) {
  // A tab moves to column 8, the third cell; one mark of twelve is a light shade.
  EXPECT_EQ(of("\tXXXX\r\n\tX\r\n", pitch12)[0], row_of("  :"));
  EXPECT_EQ(of("\tX\r\n", pitch12)[0], row_of("  ."));
  // A formfeed ends the page: nothing after it is drawn.
  EXPECT_EQ(of("XXXX\fXXXX\r\n", pitch12)[0], row_of(":"));
  // Lines after the 66th and columns after the 96th are not on the sheet.
  const Miniature m = of(repeat_lines(66, "") + "XXXX\r\n", pitch12);
  for (const std::string& row : m) EXPECT_EQ(row, row_of(""));
  EXPECT_EQ(of(std::string(96, ' ') + "XXXXXXXX\r\n", pitch12)[0], row_of(""));
  // At 17 characters per inch 136 columns share the 24 cells: the last holds 6.
  EXPECT_EQ(of(repeat_lines(3, std::string(130, ' ') + "XXXXXX"), 17)[0], row_of(std::string(23, ' ') + "#"));
}

TEST(Miniature, DrawnFromAPageOfAPageFile) {
  ScratchDir dir;
  const std::string page1 = repeat_lines(66, ""), page2 = repeat_lines(3, std::string(96, 'x')) + repeat_lines(63, "");
  write_file(dir.file("R.1ST"), page1 + page2);
  PageFile file;
  ASSERT_TRUE(file.open(dir.file("R.1ST"), PageBreaks::lines, nullptr));
  EXPECT_EQ(page_miniature(file, 0, pitch12)[0], row_of(""));
  EXPECT_EQ(page_miniature(file, 1, pitch12)[0], row_of(std::string(24, '#')));
  EXPECT_EQ(page_miniature(file, 2, pitch12)[0], row_of(""));  // no such page: an empty sheet
}

}  // namespace
}  // namespace pagetwin
