#include "screen/menu.h"

#include <cassert>

namespace pagetwin {

namespace {

enum class Move { none, next, previous };

// Only the scan code counts, so the keypad moves the bar whatever Num Lock says.
Move move_of(uint8_t scan) {
  for (uint16_t k : {key::down, key::right, key::space})
    if (scan == scan_code(k)) return Move::next;
  for (uint16_t k : {key::up, key::left, key::backspace, key::del})
    if (scan == scan_code(k)) return Move::previous;
  return Move::none;
}

// Closes the menu window; the next call opens it afresh.
void close_menu(ScreenContext& s) {
  s.kit.wn_close(s.menu.menu_window);
  s.menu.menu_window = nullptr;
  s.menu.menu_open = false;
}
}  // namespace

int16_t menu_select(ScreenContext& s, uint16_t flags, int row, int col, int width, int height, uint16_t normal_attr,
                    uint16_t highlight_attr, const ScreenTable& table, int close_on_choice) {
  assert(table.first >= 0 && table.first <= table.last && table.last < ScreenTable::capacity - 1);
  MenuState& menu = s.menu;
  WindowKit& kit = s.kit;

  if (!menu.menu_open) {
    menu.menu_choice = -1;
    WindowHandle w = kit.wn_open(flags, row, col, width, height, normal_attr, highlight_attr);
    if (w == nullptr) return menu_escape;
    kit.wn_sync(w, 1);
    menu.menu_window = w;
    menu.menu_open = true;
    for (const ScreenLine& line : table.lines) {
      if (line.row == 0) break;
      kit.wn_puts(w, line.row, line.col, line.text);
    }
  }

  int i = menu.menu_choice;
  if (i < table.first || i > table.last) i = table.first;

  for (;;) {
    const ScreenLine& line = table.lines[i];
    kit.wn_putsa(menu.menu_window, line.row, line.col, line.text, highlight_attr);
    kit.wn_locate(menu.menu_window, line.row, line.col);

    const uint8_t scan = scan_code(s.machine.take_key());
    if (scan == scan_code(key::esc)) {
      close_menu(s);
      return menu_escape;
    }
    if (scan == scan_code(key::enter)) {
      if (close_on_choice != 0) close_menu(s);
      menu.menu_choice = static_cast<int16_t>(i);
      return line.code;
    }
    const Move move = move_of(scan);
    if (move == Move::none) continue;
    kit.wn_putsa(menu.menu_window, line.row, line.col, line.text, normal_attr);
    i += move == Move::next ? 1 : -1;
    if (i < table.first) i = table.last;
    if (i > table.last) i = table.first;
  }
}

}  // namespace pagetwin
