/*
 * Runs a bar menu over a table of lines and returns the code of the chosen one. The window and the
 * last choice live in the shared MenuState, so a menu left open by one call is taken up again by
 * the next.
 */
#include "screen/menu.h"

#include <cassert>

namespace pagetwin {

namespace {

enum class Move { none, next, previous };

Move move_of(uint16_t key_word) {
  if (moves_bar_forward(key_word)) return Move::next;
  if (moves_bar_back(key_word)) return Move::previous;
  return Move::none;
}

// Closes the menu window; the next call opens it afresh.
void close_menu(ScreenContext& s) {
  s.kit.wn_close(s.menu.menu_window);
  s.menu.menu_window = nullptr;
  s.menu.menu_open = false;
}
}  // namespace

std::optional<int16_t> menu_select(ScreenContext& s, WindowStyle style, int row, int col, int width, int height,
                                   uint16_t normal_attr, uint16_t highlight_attr, const ScreenTable& table,
                                   bool close_on_choice) {
  // Only lines first to last can be chosen; others, such as a heading, are drawn but the bar never
  // reaches them.
  assert(table.first >= 0 && table.first <= table.last && table.last < ScreenTable::capacity - 1);
  MenuState& menu = s.menu;
  WindowKit& kit = s.kit;

  // With the menu still open, the position, size and style passed in are ignored and the table is
  // not drawn again.
  if (!menu.menu_open) {
    menu.menu_choice = -1;
    WindowHandle w = kit.wn_open(style, row, col, width, height, normal_attr, highlight_attr);
    if (w == nullptr) return std::nullopt;
    kit.wn_sync(w, true);
    menu.menu_window = w;
    menu.menu_open = true;
    for (const ScreenLine& line : table.lines) {
      if (line.row == 0) break;
      kit.wn_puts(w, line.row, line.col, line.text);
    }
  }

  // A fresh menu's -1, or a choice outside this table's range, starts the bar on the first line.
  int i = menu.menu_choice;
  if (i < table.first || i > table.last) i = table.first;

  for (;;) {
    const ScreenLine& line = table.lines[i];
    kit.wn_putsa(menu.menu_window, line.row, line.col, line.text, highlight_attr);
    kit.wn_locate(menu.menu_window, line.row, line.col);

    const uint16_t key_word = s.machine.take_key();
    // Esc gives the same empty result as a window that could not be opened.
    if (is_escape(key_word)) {
      close_menu(s);
      return std::nullopt;
    }
    if (is_enter(key_word)) {
      if (close_on_choice) close_menu(s);
      menu.menu_choice = static_cast<int16_t>(i);
      return line.code;
    }
    const Move move = move_of(key_word);
    if (move == Move::none) continue;
    kit.wn_putsa(menu.menu_window, line.row, line.col, line.text, normal_attr);
    i += move == Move::next ? 1 : -1;
    if (i < table.first) i = table.last;
    if (i > table.last) i = table.first;
  }
}

}  // namespace pagetwin
