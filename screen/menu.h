// The cursor menu over a screen table: one menu at a time, program-wide.
#pragma once

#include <cstdint>

#include "platform/window_kit.h"
#include "screen/screen_table.h"

namespace pagetwin {

struct MenuState {
  bool menu_open = false;
  WindowHandle menu_window = nullptr;
  int16_t menu_choice = -1;
};

}  // namespace pagetwin
