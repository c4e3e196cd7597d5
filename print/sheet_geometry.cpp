#include "print/sheet_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "print/page_index.h"

namespace pagetwin {

namespace {

constexpr double page_length = 11 * points_per_inch;  // 66 lines at 6 a inch
constexpr double line_width = 8 * points_per_inch;    // 80, 96 or 136 columns at the advised pitch

}  // namespace

Media assumed_media() { return Media{"na_letter_8.5x11in", "Letter (taken)", 612, 792}; }

std::string inches(double points) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", points / points_per_inch);
  return text;
}

std::optional<JobOptions> sheet_options(const Media& media, int pitch, bool formfeeds, int longest_page) {
  double lpi = 6;
  double bottom = media.length - page_length;
  const int needed = formfeeds ? std::max(longest_page, lines_per_sheet) : lines_per_sheet;
  if (bottom < -0.5 || needed > lines_per_sheet) {
    if (!formfeeds) return std::nullopt;
    // Every page ends with a formfeed, so the whole sheet need only hold the longest
    // page: at 6 lines an inch where it does, the lines set closer where it must.
    bottom = 0;
    // Rounded up: a sheet a hair short of a line gets the last line on a sheet of its own.
    if (needed > 6 * media.length / points_per_inch)
      lpi = std::ceil(needed * points_per_inch / media.length * 100) / 100;
    if (lpi > max_lpi) return std::nullopt;
  }
  const long side = std::max(0L, std::lround(std::floor((media.width - line_width) / 2)));
  char lpi_text[16];
  std::snprintf(lpi_text, sizeof lpi_text, "%g", lpi);
  return JobOptions{
      {"cpi", std::to_string(pitch)},
      {"lpi", lpi_text},
      {"page-top", "0"},
      {"page-bottom", std::to_string(std::max(0L, std::lround(bottom)))},
      {"page-left", std::to_string(side)},
      {"page-right", std::to_string(side)},
  };
}

}  // namespace pagetwin
