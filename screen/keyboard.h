// Keyboard polling, timed pauses and the beep-and-wait prompt.
#pragma once

#include <cstdint>

namespace pagetwin {

struct Program;

inline constexpr int ticks_per_second = 18;

// Takes one waiting key, if any: 1 for ESC, 0 otherwise; Ctrl-C ends the program.
int poll_abort_key(Program& p);
// Takes one waiting key, if any: F1 runs the help menu and gives 1; 0 otherwise.
int poll_help_key(Program& p);
// Waits for n changes of the tick word while watching the keyboard.
void pause_ticks(Program& p, int n);
void pause_seconds(Program& p, int seconds);
// Sounds the bell and waits for any key; returns its key word.
uint16_t wait_key(Program& p);

}  // namespace pagetwin
