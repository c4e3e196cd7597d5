/*
 * Runs a cursor menu over a fixed table of lines, and holds the key and wrap rules that list_menu
 * uses too. The window and the last choice live in s.menu, not in the call: after a choice that
 * leaves the window open, the next call skips the drawing and starts the bar on that choice.
 */
#include "screen/menu.h"

#include <cassert>

namespace pagetwin {

namespace {

// Closes the menu window; the next call opens it afresh.
void close_menu(ScreenContext& s) {
  s.kit.wn_close(s.menu.menu_window);
  s.menu.menu_window = nullptr;
  s.menu.menu_open = false;
}
}  // namespace

MenuKey menu_key(uint16_t key_word) {
  if (is_escape(key_word)) return MenuKey::leave;
  if (is_enter(key_word)) return MenuKey::choose;
  if (moves_bar_forward(key_word)) return MenuKey::next;
  if (moves_bar_back(key_word)) return MenuKey::previous;
  return MenuKey::other;
}

int moved_line(int line, MenuKey key, int first, int last) {
  if (key == MenuKey::next) return line == last ? first : line + 1;
  if (key == MenuKey::previous) return line == first ? last : line - 1;
  return line;
}

std::optional<int16_t> menu_select(ScreenContext& s, WindowStyle style, int row, int col, int width, int height,
                                   uint16_t normal_attr, uint16_t highlight_attr, const ScreenTable& table,
                                   bool close_on_choice) {
  // At least one slot must remain after the last selectable line, for the line with row 0 that
  // ends the drawing loop.
  assert(table.first >= 0 && table.first <= table.last && table.last < ScreenTable::capacity - 1);
  MenuState& menu = s.menu;
  WindowKit& kit = s.kit;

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

  int i = menu.menu_choice;
  // A fresh window brings -1 here, and a kept choice may lie outside this table's range; both
  // start on the first line.
  if (i < table.first || i > table.last) i = table.first;

  for (;;) {
    const ScreenLine& line = table.lines[i];
    kit.wn_putsa(menu.menu_window, line.row, line.col, line.text, highlight_attr);
    kit.wn_locate(menu.menu_window, line.row, line.col);

    const MenuKey key = menu_key(s.machine.take_key());
    if (key == MenuKey::leave) {
      close_menu(s);
      return std::nullopt;
    }
    if (key == MenuKey::choose) {
      if (close_on_choice) close_menu(s);
      menu.menu_choice = static_cast<int16_t>(i);
      // The caller gets the line's code, while menu_choice keeps its index for the next call.
      return line.code;
    }
    if (key == MenuKey::other) continue;
    kit.wn_putsa(menu.menu_window, line.row, line.col, line.text, normal_attr);
    i = moved_line(i, key, table.first, table.last);
  }
}

}  // namespace pagetwin
