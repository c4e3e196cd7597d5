// Keys as the terminal delivers them, turned into PC key words (scan code in the high
// byte, character code in the low byte) as the BIOS keyboard service returns them.
#pragma once

#include <cstdint>

namespace pagetwin {

// One key from curses: a function-key code (KEY_UP, KEY_F(1), ...) or a character.
struct TerminalKey {
  bool function_key;
  uint32_t code;  // the curses key code, or the character's Unicode value
};

// The key word for a key the PC keyboard has no counterpart for; such keys are dropped.
inline constexpr uint16_t no_pc_key = 0;

// The PC key word for `key`. Characters beyond ASCII that code page 437 has come with
// scan code 0 and their code page 437 byte, as typed on the PC's numeric pad.
uint16_t decode_key(TerminalKey key);

}  // namespace pagetwin
