// The PC text screen as the program sees it: 80 x 25 cells, each a code page 437
// character byte and an attribute byte, plus the hardware cursor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pagetwin {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

struct HardwareCursor {
  int row = 0;
  int col = 0;
  bool shown = true;
  bool operator==(const HardwareCursor&) const = default;
};

struct VideoMemory {
  static constexpr int rows = 25;
  static constexpr int cols = 80;

  std::array<Cell, rows * cols> cells{};
  HardwareCursor cursor;

  // The place of the cell at (row, col), which must be inside, in `cells`.
  static size_t index(int row, int col) { return static_cast<size_t>(row * cols + col); }
  Cell& at(int row, int col) { return cells[index(row, col)]; }
  const Cell& at(int row, int col) const { return cells[index(row, col)]; }
  static bool inside(int row, int col) { return row >= 0 && row < rows && col >= 0 && col < cols; }

  // Writes one cell; a cell off the screen is not written. Every drawing ends here or in put_text,
  // since a window may reach past the screen's edge.
  void put(int row, int col, Cell cell) {
    if (inside(row, col)) at(row, col) = cell;
  }
  // Writes `text` from (row, col) on, a cell a byte in `attr`, as put() would each:
  // what lies off the screen is not written. The row is clipped once, not each cell.
  void put_text(int row, int col, std::string_view text, uint8_t attr) {
    if (row < 0 || row >= rows) return;
    const int first = col < 0 ? 0 : col;
    const int last = col + static_cast<int>(text.size()) < cols ? col + static_cast<int>(text.size()) : cols;
    Cell* const cell = &at(row, 0);
    for (int c = first; c < last; ++c) cell[c] = Cell{static_cast<uint8_t>(text[static_cast<size_t>(c - col)]), attr};
  }

  // Blanks the rectangle to spaces in `attr`, as the BIOS scroll service does with a count of 0.
  void blank(int top, int left, int bottom, int right, uint8_t attr);
};

}  // namespace pagetwin
