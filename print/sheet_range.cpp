/*
 * Turns a range written as text into a first and a last sheet and back, and works out which pages
 * of the two page files it covers. A last sheet of 0 means an open end throughout, which no parsed
 * sheet number can be.
 */
#include "print/sheet_range.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace pagetwin {

namespace {

// A whole positive number, all of `text`.
std::optional<int> positive(std::string_view text) {
  int n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars() accepts a minus sign and stops at the first foreign character, hence the checks
  // of value and end; a number too large for int sets `error`.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || n < 1) return std::nullopt;
  return n;
}

}  // namespace

std::optional<SheetRange> parse_sheet_range(std::string_view text) {
  const size_t dash = text.find('-');
  const std::optional<int> first = positive(text.substr(0, dash));
  if (!first) return std::nullopt;
  if (dash == std::string_view::npos) return SheetRange{*first, *first};
  if (dash + 1 == text.size()) return SheetRange{*first, 0};
  const std::optional<int> last = positive(text.substr(dash + 1));
  if (!last || *last < *first) return std::nullopt;
  return SheetRange{*first, *last};
}

std::optional<Sides> parse_sides(std::string_view text) {
  if (text == "both") return Sides::both;
  if (text == "fronts") return Sides::fronts;
  if (text == "backs") return Sides::backs;
  return std::nullopt;
}

std::string sheet_range_text(const SheetRange& range) {
  if (range.last == range.first) return std::to_string(range.first);
  return std::to_string(range.first) + "-" + (range.last == 0 ? "" : std::to_string(range.last));
}

SheetPages pages_of_sheets(const SheetRange& range, int odd_pages, int even_pages) {
  // Sheet i holds front page i-1 of the odd file and back page i-1 of the even one.
  const int first = range.first - 1;
  const int end = range.last == 0 ? std::numeric_limits<int>::max() : range.last;
  // For "3-" with 5 fronts and 4 backs, `first` is 2, which leaves 3 fronts and 2 backs. From
  // sheet 7 the differences are -1 and -2, and max() makes both 0.
  const auto count = [&](int pages) { return std::max(0, std::min(pages, end) - first); };
  return SheetPages{first, count(odd_pages), count(even_pages)};
}

}  // namespace pagetwin
