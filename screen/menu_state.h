// The cursor menu's state: one menu at a time, program-wide. It outlives a call, so a
// menu left open after a choice goes on where it was.
#pragma once

#include <cstdint>

#include "screen/window_kit.h"

namespace pagetwin {

struct MenuState {
  bool menu_open = false;
  WindowHandle menu_window = nullptr;
  int16_t menu_choice = -1;  // index of the line last chosen with Enter; -1 on every opening
};

}  // namespace pagetwin
