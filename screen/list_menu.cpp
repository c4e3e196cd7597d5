/*
 * Runs a cursor menu in a window that it opens and closes within one call. Each pass paints the
 * bar, waits for a key, takes the bar off again and moves it, scrolling the items when the bar
 * would leave the view. What a key means and how the bar wraps come from menu_key and moved_line.
 */
#include "screen/list_menu.h"

#include <algorithm>

#include "screen/menu.h"

namespace pagetwin {

std::optional<size_t> list_menu(ScreenContext& s, const ListMenuLook& look, const std::vector<std::string>& items) {
  const int count = static_cast<int>(items.size());
  if (count == 0) return std::nullopt;
  const int shown = std::min(count, look.max_items);
  const bool scrolls = count > shown;
  WindowKit& kit = s.kit;
  WindowHandle w = kit.wn_open(WindowStyle::bordered, look.row, look.col, look.width, shown + 6, look.normal, look.bar);
  if (w == nullptr) return std::nullopt;
  kit.wn_sync(w, true);
  kit.wn_puts(w, 1, 3, look.question);
  int top = 0;
  const auto draw_rows = [&] {
    for (int r = 0; r < shown; ++r)
      kit.wn_puts(w, look.first_row + r, look.text_col, items[static_cast<size_t>(top + r)]);
    if (scrolls && look.scroll_note)
      kit.wn_puts(w, look.first_row + shown, look.text_col, look.scroll_note(top + 1, top + shown, count));
  };
  draw_rows();
  kit.wn_puts(w, shown + 5, 3, look.keys);
  int chosen = 0;
  for (;;) {
    const int row = look.first_row + chosen - top;
    kit.wn_putsa(w, row, look.text_col, items[static_cast<size_t>(chosen)], look.bar);
    kit.wn_locate(w, row, look.text_col);
    const MenuKey key = menu_key(s.machine.take_key());
    if (key == MenuKey::leave || key == MenuKey::choose) {
      kit.wn_close(w);
      if (key == MenuKey::leave) return std::nullopt;
      return static_cast<size_t>(chosen);
    }
    if (key == MenuKey::other) continue;
    kit.wn_putsa(w, row, look.text_col, items[static_cast<size_t>(chosen)], look.normal);
    chosen = moved_line(chosen, key, 0, count - 1);
    const int old_top = top;
    // Moves `top` no further than it must to keep the bar in view. With 10 items and 4 shown,
    // stepping from index 3 to 4 gives top 1, and wrapping from 9 to 0 gives top 0.
    top = std::clamp(top, chosen - shown + 1, chosen);
    if (top != old_top) draw_rows();
  }
}

}  // namespace pagetwin
