#include "screen/menu.h"

#include <cassert>

#include "run/program.h"

namespace pagetwin {

namespace {
constexpr uint8_t scan_esc = 1;
constexpr uint8_t scan_enter = 28;

enum class Move { none, next, previous };

// Only the scan code counts, so the keypad moves the bar whatever Num Lock says.
Move move_of(uint8_t scan) {
  switch (scan) {
    case 80:  // Down
    case 77:  // Right
    case 57:  // Space
      return Move::next;
    case 72:  // Up
    case 75:  // Left
    case 14:  // Backspace
    case 83:  // Del
      return Move::previous;
    default:
      return Move::none;
  }
}

// Closes the menu window; the next call opens it afresh.
void close_menu(Program& p) {
  p.kit.wn_close(p.menu.menu_window);
  p.menu.menu_window = nullptr;
  p.menu.menu_open = false;
}
}  // namespace

int16_t menu_select(Program& p, uint16_t flags, int row, int col, int width, int height, uint16_t normal_attr,
                    uint16_t highlight_attr, const ScreenTable& table, int close_on_choice) {
  assert(table.first >= 0 && table.first <= table.last && table.last < ScreenTable::capacity - 1);
  MenuState& menu = p.menu;
  WindowKit& kit = p.kit;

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

    const uint8_t scan = scan_code(p.machine.take_key());
    if (scan == scan_esc) {
      close_menu(p);
      return menu_escape;
    }
    if (scan == scan_enter) {
      if (close_on_choice != 0) close_menu(p);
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
