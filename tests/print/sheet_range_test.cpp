// The sheets a reprint prints: --sheets read, and the pages of each page file that
// a range of sheets holds, at both ends, with odd and even counts.
#include "print/sheet_range.h"

#include <string>

#include <gtest/gtest.h>

namespace pagetwin {
namespace {

TEST(SheetRange, ReadAsNOrNToMOrNOn) {
  const std::pair<const char*, std::optional<SheetRange>> cases[] = {
      {"1", SheetRange{1, 1}}, {"2-", SheetRange{2, 0}}, {"2-3", SheetRange{2, 3}}, {"4-4", SheetRange{4, 4}},
      {"", std::nullopt},      {"0", std::nullopt},      {"3-2", std::nullopt},     {"-2", std::nullopt},
      {"1-x", std::nullopt},   {"a", std::nullopt},      {"2--", std::nullopt},     {"1 ", std::nullopt},
  };
  for (const auto& [text, range] : cases) {
    EXPECT_EQ(parse_sheet_range(text), range) << text;
    if (range) {
      EXPECT_EQ(parse_sheet_range(sheet_range_text(*range)), range) << text;
    }
  }
  EXPECT_EQ(parse_sides("backs"), Sides::backs);
  EXPECT_EQ(parse_sides("fronts"), Sides::fronts);
  EXPECT_EQ(parse_sides("both"), Sides::both);
  EXPECT_EQ(parse_sides("back"), std::nullopt);
}

// Sheet i carries page 2i-1 (the odd file's page i-1) and page 2i (the even file's).
TEST(SheetRange, TheRangesPagesInEachFile) {
  struct Case {
    SheetRange range;
    int odd, even;
    SheetPages pages;
  };
  const Case cases[] = {
      {{1, 0}, 4, 3, {0, 4, 3}},                             // all of 7 pages
      {{2, 0}, 4, 3, {1, 3, 2}},                             // from sheet 2: pages 3 to 7, a blank back at the end
      {{2, 0}, 4, 4, {1, 3, 3}}, {{4, 4}, 4, 3, {3, 1, 0}},  // the last sheet alone: page 7, no back
      {{1, 1}, 1, 0, {0, 1, 0}},                             // a 1-page document
      {{2, 3}, 4, 4, {1, 2, 2}}, {{3, 9}, 4, 3, {2, 2, 1}},  // cut at the last sheet
      {{5, 0}, 4, 3, {4, 0, 0}},                             // beyond the last sheet: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(sheet_range_text(c.range) + " of " + std::to_string(c.odd) + "+" + std::to_string(c.even));
    EXPECT_EQ(pages_of_sheets(c.range, c.odd, c.even), c.pages);
  }
}

}  // namespace
}  // namespace pagetwin
