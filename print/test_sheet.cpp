/*
 * Builds either side of the test sheet as plain text: a heading line, then figures drawn from '#'
 * cells, then blank lines up to the full sheet length. Any digit other than 1 gives the back.
 */
#include "print/test_sheet.h"

#include <array>
#include <string_view>

#include "print/page_index.h"

namespace pagetwin {

namespace {

// Each glyph is 7 rows of 5 cells, drawn 6 columns wide and 4 lines high a cell.
using Glyph = std::array<std::string_view, 7>;
constexpr Glyph one = {"  #  ", " ##  ", "# #  ", "  #  ", "  #  ", "  #  ", "#####"};
constexpr Glyph two = {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"};
constexpr Glyph arrow = {"  #  ", " ### ", "# # #", "  #  ", "  #  ", "  #  ", "  #  "};
constexpr int cell_columns = 6, cell_lines = 4, left = 25;

// A row takes 25 columns of indent and 5 x 6 = 30 of cells, so it ends at column 55.
void draw(std::string& out, const Glyph& glyph, int lines_per_cell) {
  for (std::string_view row : glyph)
    for (int line = 0; line < lines_per_cell; ++line) {
      out.append(static_cast<size_t>(left), ' ');
      for (char cell : row) out.append(static_cast<size_t>(cell_columns), cell == '#' ? '#' : ' ');
      out += "\r\n";
    }
}

}  // namespace

std::string test_sheet_text(int digit) {
  std::string out;
  if (digit == 1) {
    out += "Pagetwin test sheet, front. The arrow points to the top edge.\r\n\r\n";
    draw(out, arrow, 2);  // 14 lines
    out += "\r\n\r\n";
  } else {
    out += "Pagetwin test sheet, back. The 2 stands upright when it is the right way up.\r\n\r\n";
  }
  draw(out, digit == 1 ? one : two, cell_lines);  // 28 lines
  int lines = 0;
  // By now the front has 2 + 14 + 2 + 28 = 46 lines and the back 2 + 28 = 30; counting them here
  // keeps the filling right when a drawing changes.
  for (char ch : out) lines += ch == '\n';
  for (; lines < lines_per_sheet; ++lines) out += "\r\n";
  return out;
}

}  // namespace pagetwin
