// The cursor menu over a screen table: one menu at a time, program-wide, its state
// kept in the screen context.
#pragma once

#include <cstdint>
#include <optional>

#include "screen/screen_context.h"

namespace pagetwin {

// Shows `table` as a menu (opening its window when no menu is open) and returns the
// code of the line chosen with Enter, or nothing for Esc or a window that cannot be
// opened.
std::optional<int16_t> menu_select(ScreenContext& s, WindowStyle style, int row, int col, int width, int height,
                                   uint16_t normal_attr, uint16_t highlight_attr, const ScreenTable& table,
                                   bool close_on_choice);

}  // namespace pagetwin
