#include "screen/screen_table.h"

namespace pagetwin {

WindowHandle open_screen(WindowKit& kit, uint16_t flags, int row, int col, int width, int height, uint16_t window_attr,
                         uint16_t border_attr, const ScreenTable& table) {
  WindowHandle w = kit.wn_open(flags, row, col, width, height, window_attr, border_attr);
  for (const ScreenLine& line : table.lines) {
    if (line.row == 0) break;
    kit.wn_puts(w, line.row, line.col, line.text);
  }
  return w;
}

WindowHandle open_screen(WindowKit& kit, const MessageWindow& w, const ColourScheme& colours) {
  return open_screen(kit, w.flags, w.row, w.col, w.width, w.height, colours.window_attr, colours.border_attr, *w.table);
}

int bright_title(WindowKit& kit, WindowHandle w, std::string_view text) {
  if (!kit.is_open(w)) return kit.wn_title(w, text);  // refused as a bad handle, the record untouched
  const uint16_t before = w->border_attr;
  w->border_attr = before | 0x08;
  const int result = kit.wn_title(w, text);
  w->border_attr = before;
  return result;
}

}  // namespace pagetwin
