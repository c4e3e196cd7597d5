// What every part that draws or waits is handed: the machine, the window kit, the
// colour pair in use, the four window slots the run's parts share, the cursor menu's
// state, and what F1 in a pause does.
#pragma once

#include <functional>

#include "platform/machine.h"
#include "screen/menu_state.h"
#include "screen/screen_table.h"
#include "screen/window_kit.h"

namespace pagetwin {

// The windows that stay open across parts: the status line and the main window under
// everything, and one slot each for a message and for the progress box.
struct WindowSlots {
  WindowHandle status = nullptr;
  WindowHandle main = nullptr;
  WindowHandle message = nullptr;
  WindowHandle progress = nullptr;
};

struct ScreenContext {
  explicit ScreenContext(Machine& m) : machine(m), kit(m) {}
  ScreenContext(const ScreenContext&) = delete;
  ScreenContext& operator=(const ScreenContext&) = delete;

  Machine& machine;
  WindowKit kit;
  ColourScheme colours;
  WindowSlots windows;
  MenuState menu;
  // F1 in a pause: the run installs the help menu here. Empty: F1 only ends the pause.
  std::function<void()> help;
};

}  // namespace pagetwin
