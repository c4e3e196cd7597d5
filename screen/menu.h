// The cursor menus: one over a screen table (one menu at a time, program-wide, its
// state kept in the screen context), and the key handling that every menu shares.
#pragma once

#include <cstdint>
#include <optional>

#include "screen/screen_context.h"

namespace pagetwin {

// What a key does in a menu: choose the line under the bar, leave the menu, move
// the bar a line on or back, or nothing.
enum class MenuKey { other, choose, leave, next, previous };
MenuKey menu_key(uint16_t key_word);

// The line the bar moves to from `line` for `key`, round from the last line to the
// first and back; `line` itself for a key that does not move it.
int moved_line(int line, MenuKey key, int first, int last);

// Shows `table` as a menu (opening its window when no menu is open) and returns the
// code of the line chosen with Enter, or nothing for Esc or a window that cannot be
// opened.
std::optional<int16_t> menu_select(ScreenContext& s, WindowStyle style, int row, int col, int width, int height,
                                   uint16_t normal_attr, uint16_t highlight_attr, const ScreenTable& table,
                                   bool close_on_choice);

}  // namespace pagetwin
