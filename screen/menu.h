// The cursor menu over a screen table: one menu at a time, program-wide. The state
// below outlives a call, so a menu left open after a choice goes on where it was.
#pragma once

#include <cstdint>

#include "platform/window_kit.h"
#include "screen/screen_table.h"

namespace pagetwin {

struct Program;

struct MenuState {
  bool menu_open = false;
  WindowHandle menu_window = nullptr;
  int16_t menu_choice = -1;  // index of the line last chosen with Enter; -1 on every opening
};

inline constexpr int16_t menu_escape = 99;

// Shows `table` as a menu (opening its window when no menu is open) and returns the
// code of the line chosen with Enter, or 99 for Esc or a window that cannot be opened.
int16_t menu_select(Program& p, uint16_t flags, int row, int col, int width, int height, uint16_t normal_attr,
                    uint16_t highlight_attr, const ScreenTable& table, int close_on_choice);

}  // namespace pagetwin
