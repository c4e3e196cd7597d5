// A cursor menu over a list that is known only when the program runs (the print
// server's printers): a question above, the keys below, and between them the items,
// scrolling under the bar where there are more than the window shows. Its keys are
// the other menus' keys (menu.h).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "screen/screen_context.h"

namespace pagetwin {

struct ListMenuLook {
  int row = 0, col = 0, width = 0;  // the window's place and width; its height follows from the items
  const char* question = "";        // on the first row inside
  const char* keys = "";            // on the last row inside
  int first_row = 0, text_col = 0;  // where the first item stands
  int max_items = 1;                // the items shown at once
  uint16_t normal = 0, bar = 0;     // the attributes of an item and of the bar
  // The row under the items of a list that scrolls: the first and last item shown
  // (from 1) and how many there are. It is drawn as given, so it covers what stood
  // there before.
  std::function<std::string(int first, int last, int count)> scroll_note;
};

// Shows `items` (each already as wide as its row) and returns the index of the one
// chosen with Enter; the bar starts on the first item and goes round from the last
// to the first. Nothing for Esc, an empty list or a window that cannot be opened.
std::optional<size_t> list_menu(ScreenContext& s, const ListMenuLook& look, const std::vector<std::string>& items);

}  // namespace pagetwin
