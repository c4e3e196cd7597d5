// The miniature of a sheet: a page of 66 lines drawn in 22 rows of 24 cells, each
// cell one of five shades for the share of ink in its block of columns and lines.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "print/page_index.h"

namespace pagetwin {

inline constexpr int miniature_rows = 22;  // 3 lines a cell
inline constexpr int miniature_cols = 24;

// The code page's shades: none, light, medium, dark, full.
inline constexpr std::array<uint8_t, 5> shades = {0x20, 0xB0, 0xB1, 0xB2, 0xDB};

// One row of cells, as code page bytes.
using Miniature = std::array<std::string, miniature_rows>;

// Counts the ink of one page: every byte but space, tab, CR, LF and FF is ink; a tab
// moves to the next multiple of 8. The 24 cells span the 8 inches of a line at
// `pitch` characters per inch (80, 96 or 136 columns); ink beyond them is not shown.
class MiniatureBuilder {
 public:
  explicit MiniatureBuilder(int pitch);
  // The page's bytes, in as many pieces as come; a formfeed ends the page.
  void add(std::string_view bytes);
  Miniature finish() const;

 private:
  int columns_;
  int line_ = 0;
  int column_ = 0;
  bool ended_ = false;
  std::array<std::array<int, miniature_cols>, miniature_rows> ink_{};
};

// The miniature of `page` of `file`; a page number out of range gives an empty sheet.
Miniature page_miniature(const PageFile& file, int page, int pitch);

// The cell's shade for `ink` marks out of `room` places: none, up to a quarter, up to
// a half, up to three quarters, more.
uint8_t shade_for(int ink, int room);

}  // namespace pagetwin
