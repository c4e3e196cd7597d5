// Which sheets of a print are printed again, and which of their sides: a range of
// sheets counted as the turning window counts them (sheet i carries page 2i-1 on its
// front and page 2i on its back), and fronts, backs or both.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pagetwin {

struct SheetRange {
  int first = 1;  // from 1
  int last = 0;   // 0: to the last sheet
  bool operator==(const SheetRange&) const = default;
};

enum class Sides { both, fronts, backs };

// Reads "N", "N-M" or "N-" (N >= 1, M >= N); empty when the text is not of that form.
std::optional<SheetRange> parse_sheet_range(std::string_view text);
// Reads "fronts", "backs" or "both".
std::optional<Sides> parse_sides(std::string_view text);
std::string sheet_range_text(const SheetRange& range);

// The pages of a range of sheets, in each page file: from page `first_page` (from 0),
// `odd_pages` fronts and `even_pages` backs. The range is cut at the last sheet;
// a range that starts beyond it holds no page.
struct SheetPages {
  int first_page = 0;
  int odd_pages = 0;
  int even_pages = 0;
  bool operator==(const SheetPages&) const = default;
};
SheetPages pages_of_sheets(const SheetRange& range, int odd_pages, int even_pages);

}  // namespace pagetwin
