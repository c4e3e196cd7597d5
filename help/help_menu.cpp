/*
 * Loads the help files once, then alternates between the menu and the chosen topic until a
 * selection gives no code.
 */
#include "help/help_menu.h"

#include "help/help_index.h"
#include "screen/menu.h"

namespace pagetwin {

void help_menu(ScreenContext& s, HelpState& h) {
  Help help(s, h);
  help.open();  // the menu comes even when the index was not found
  const MessageWindow& w = help_menu_window;
  for (;;) {
    const std::optional<int16_t> code = menu_select(s, w.style, w.row, w.col, w.width, w.height, palette::help_menu,
                                                    palette::menu_bar(s.colours.background_colour), *w.table, false);
    if (!code) return;
    // Codes start at 1, so code 2 shows help_topic_keys[1]; a code outside the array only brings
    // the menu back.
    if (*code >= 1 && *code <= static_cast<int16_t>(help_topic_keys.size()))
      help.show(help_topic_keys[static_cast<size_t>(*code - 1)]);
  }
}

}  // namespace pagetwin
