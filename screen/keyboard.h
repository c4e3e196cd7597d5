// Keyboard polling, timed pauses and the beep-and-wait prompt.
#pragma once

#include <cstdint>

#include "screen/screen_context.h"

namespace pagetwin {

inline constexpr int ticks_per_second = 18;

// Takes one waiting key, if any: true for ESC; Ctrl-C ends the program.
bool poll_abort_key(ScreenContext& s);
// Takes one waiting key, if any: F1 runs the help hook and gives true.
bool poll_help_key(ScreenContext& s);
// Waits for n changes of the tick word while watching the keyboard.
void pause_ticks(ScreenContext& s, int n);
// The same wait, which only Esc ends early (true); every other key is dropped, F1
// too, and Ctrl-C ends the program. `waited`: the changes counted.
bool pause_ticks_until_escape(ScreenContext& s, int n, int* waited = nullptr);
void pause_seconds(ScreenContext& s, int seconds);
// Sounds the bell and waits for any key; returns its key word.
uint16_t wait_key(ScreenContext& s);

}  // namespace pagetwin
