#include "help/help_menu.h"

#include "help/help_index.h"
#include "run/program.h"
#include "screen/menu.h"

namespace pagetwin {

void help_menu(Program& p) {
  help_open(p, help_base_name);  // the menu comes even when the index was not found
  const auto highlight = static_cast<uint16_t>(p.colours.background_colour * 16 + 7);
  for (;;) {
    const int16_t code = menu_select(p, 0, help_menu_row, help_menu_col, help_menu_width, help_menu_height,
                                     help_menu_attr, highlight, help_menu_screen, 0);
    if (code == menu_escape) return;
    if (code >= 1 && code <= static_cast<int16_t>(help_topic_keys.size())) help_lookup(p, help_topic_keys[code - 1]);
  }
}

}  // namespace pagetwin
