// Screen tables: the constant text of every message window and of the help menu.
// A table is a list of lines, each with its own row and column inside the window,
// ended by a line whose row is 0.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "screen/palette.h"
#include "screen/window_kit.h"

namespace pagetwin {

struct ScreenLine {
  int16_t row = 0;  // 0 ends the table
  int16_t col = 0;
  const char* text = "";
  int16_t code = 0;  // what menu_select returns for this line
};

struct ScreenTable {
  static constexpr int capacity = 25;  // 24 lines and the end line
  int16_t first = 0;
  int16_t last = 0;
  std::array<ScreenLine, capacity> lines{};
};

inline constexpr ScreenLine end_line{0, 0, "", 9};

// Builds a table from its lines in drawing order and closes it with the end line.
constexpr ScreenTable make_table(int16_t first, int16_t last, std::initializer_list<ScreenLine> lines) {
  ScreenTable table;
  table.first = first;
  table.last = last;
  size_t i = 0;
  for (const ScreenLine& line : lines) table.lines[i++] = line;
  table.lines[i] = end_line;
  for (++i; i < table.lines.size(); ++i) table.lines[i] = ScreenLine{0, 0, "", 0};
  return table;
}
constexpr ScreenTable make_table(std::initializer_list<ScreenLine> lines) { return make_table(0, 0, lines); }

constexpr size_t text_length(const char* text) {
  size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

// True when every line of the table lies inside the window's inside area and the
// table has its end line.
constexpr bool table_fits(const ScreenTable& table, int width, int height) {
  for (const ScreenLine& line : table.lines) {
    if (line.row == 0) return true;
    if (line.row >= height || line.col >= width) return false;
    if (line.col + static_cast<int>(text_length(line.text)) > width) return false;
  }
  return false;
}

// Where a message window stands, as passed to the open-window operation, with its
// table. Every message window is a compile-time constant, and its table is checked
// to fit it where the window is defined: a line outside it does not compile.
struct MessageWindow {
  consteval MessageWindow(WindowStyle s, uint16_t r, uint16_t c, uint16_t w, uint16_t h, const ScreenTable* t)
      : style(s), row(r), col(c), width(w), height(h), table(t) {
    if (!table_fits(*t, w, h)) throw "a line of the table lies outside its window";
  }
  WindowStyle style;
  uint16_t row, col, width, height;
  const ScreenTable* table;
};

// Opens a window with the seven values unchanged and writes every line of `table`.
WindowHandle open_screen(WindowKit& kit, WindowStyle style, int row, int col, int width, int height,
                         uint16_t window_attr, uint16_t border_attr, const ScreenTable& table);

// The same for a message window with the current attribute pair.
WindowHandle open_screen(WindowKit& kit, const MessageWindow& w, const ColourScheme& colours);

// A bright write of a title: bit 3 of the border attribute set for this one call.
bool bright_title(WindowKit& kit, WindowHandle w, std::string_view text);
// A bright write of text: bit 3 of the window attribute set for this one call.
bool bright_puts(WindowKit& kit, WindowHandle w, int row, int col, std::string_view text);

}  // namespace pagetwin
