// The cursor menu over a screen table: one menu at a time, program-wide, its state
// kept in the screen context.
#pragma once

#include <cstdint>

#include "screen/screen_context.h"

namespace pagetwin {

inline constexpr int16_t menu_escape = 99;

// Shows `table` as a menu (opening its window when no menu is open) and returns the
// code of the line chosen with Enter, or 99 for Esc or a window that cannot be opened.
int16_t menu_select(ScreenContext& s, uint16_t flags, int row, int col, int width, int height, uint16_t normal_attr,
                    uint16_t highlight_attr, const ScreenTable& table, int close_on_choice);

}  // namespace pagetwin
