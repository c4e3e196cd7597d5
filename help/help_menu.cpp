#include "help/help_menu.h"

#include "help/help_index.h"
#include "screen/menu.h"

namespace pagetwin {

void help_menu(ScreenContext& s, HelpState& h) {
  help_open(s, h, help_base_name);  // the menu comes even when the index was not found
  const MessageWindow& w = help_menu_window;
  for (;;) {
    const int16_t code = menu_select(s, w.flags, w.row, w.col, w.width, w.height, palette::help_menu,
                                     palette::menu_bar(s.colours.background_colour), *w.table, 0);
    if (code == menu_escape) return;
    if (code >= 1 && code <= static_cast<int16_t>(help_topic_keys.size()))
      help_lookup(s, h, help_topic_keys[static_cast<size_t>(code - 1)]);
  }
}

}  // namespace pagetwin
