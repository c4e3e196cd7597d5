#include "screen/screen_table.h"

namespace pagetwin {

namespace {

// Runs `write` with the bright bit set in one of the window's attributes, then puts
// the attribute back. A dead handle goes to the kit as it is, which refuses it
// without the record being touched.
template <typename Write>
bool write_bright(WindowKit& kit, WindowHandle w, uint16_t Window::*attr, const Write& write) {
  if (!kit.is_open(w)) return write();
  const uint16_t before = w->*attr;
  w->*attr = before | palette::bright_bit;
  const bool result = write();
  w->*attr = before;
  return result;
}

}  // namespace

WindowHandle open_screen(WindowKit& kit, WindowStyle style, int row, int col, int width, int height,
                         uint16_t window_attr, uint16_t border_attr, const ScreenTable& table) {
  WindowHandle w = kit.wn_open(style, row, col, width, height, window_attr, border_attr);
  for (const ScreenLine& line : table.lines) {
    if (line.row == 0) break;
    kit.wn_puts(w, line.row, line.col, line.text);
  }
  return w;
}

WindowHandle open_screen(WindowKit& kit, const MessageWindow& w, const ColourScheme& colours) {
  return open_screen(kit, w.style, w.row, w.col, w.width, w.height, colours.window_attr, colours.border_attr, *w.table);
}

bool bright_title(WindowKit& kit, WindowHandle w, std::string_view text) {
  return write_bright(kit, w, &Window::border_attr, [&] { return kit.wn_title(w, text); });
}

bool bright_puts(WindowKit& kit, WindowHandle w, int row, int col, std::string_view text) {
  return write_bright(kit, w, &Window::window_attr, [&] { return kit.wn_puts(w, row, col, text); });
}

}  // namespace pagetwin
