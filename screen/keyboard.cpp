#include "screen/keyboard.h"

#include "help/help_menu.h"
#include "run/program.h"

namespace pagetwin {

namespace {
constexpr uint8_t char_esc = 27;
constexpr uint8_t char_ctrl_c = 3;
constexpr uint8_t scan_f1 = 59;

enum class KeyVerdict { ignore, escape };

// Ctrl-C: the whole screen blanked in attribute 7, the cursor home, status 0. No
// window is closed and the kit is not shut down.
[[noreturn]] void end_on_ctrl_c(Program& p) {
  VideoMemory& video = p.machine.video();
  video.blank(0, 0, VideoMemory::rows - 1, VideoMemory::cols - 1, 0x07);
  video.cursor.row = 0;
  video.cursor.col = 0;
  p.machine.exit_program(0);
}

// The abort tests on a key already taken; the top bit of the character is ignored.
KeyVerdict abort_test(Program& p, uint16_t key_word) {
  const uint8_t c = char_code(key_word) & 0x7F;
  if (c == char_ctrl_c) end_on_ctrl_c(p);
  return c == char_esc ? KeyVerdict::escape : KeyVerdict::ignore;
}

int help_test(Program& p, uint16_t key_word) {
  if (scan_code(key_word) != scan_f1) return 0;
  help_menu(p);
  return 1;
}
}  // namespace

int poll_abort_key(Program& p) {
  if (!p.machine.key_waiting()) return 0;
  return abort_test(p, p.machine.take_key()) == KeyVerdict::escape ? 1 : 0;
}

int poll_help_key(Program& p) {
  if (!p.machine.key_waiting()) return 0;
  return help_test(p, p.machine.take_key());
}

void pause_ticks(Program& p, int n) {
  Machine& m = p.machine;
  uint16_t remembered = m.tick_word();
  int changes = 0;
  while (changes < n) {
    // One key a pass: the abort tests first, then the help test on the same key.
    if (m.key_waiting()) {
      const uint16_t key_word = m.take_key();
      if (abort_test(p, key_word) == KeyVerdict::escape) return;
      if (help_test(p, key_word) != 0) return;
    }
    const uint16_t now = m.tick_word();
    if (now != remembered) {
      ++changes;
      remembered = now;
      continue;
    }
    m.idle();
  }
}

void pause_seconds(Program& p, int seconds) {
  pause_ticks(p, static_cast<int16_t>(static_cast<uint16_t>(seconds * ticks_per_second)));
}

uint16_t wait_key(Program& p) {
  p.machine.bell();
  return p.machine.take_key();
}

}  // namespace pagetwin
