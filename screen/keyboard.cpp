#include "screen/keyboard.h"

namespace pagetwin {

namespace {

enum class KeyVerdict { ignore, escape };

// Ctrl-C: the whole screen blanked in the plain attribute, the cursor home, status 0.
// No window is closed and the kit is not shut down.
[[noreturn]] void end_on_ctrl_c(ScreenContext& s) {
  VideoMemory& video = s.machine.video();
  video.blank(0, 0, VideoMemory::rows - 1, VideoMemory::cols - 1, palette::plain);
  video.cursor.row = 0;
  video.cursor.col = 0;
  s.machine.exit_program(0);
}

// The abort tests on a key already taken; the top bit of the character is ignored.
KeyVerdict abort_test(ScreenContext& s, uint16_t key_word) {
  const uint8_t c = char_code(key_word) & 0x7F;
  if (c == char_code(key::ctrl_c)) end_on_ctrl_c(s);
  return c == char_code(key::esc) ? KeyVerdict::escape : KeyVerdict::ignore;
}

int help_test(ScreenContext& s, uint16_t key_word) {
  if (scan_code(key_word) != scan_code(key::f1)) return 0;
  if (s.help) s.help();
  return 1;
}

}  // namespace

int poll_abort_key(ScreenContext& s) {
  if (!s.machine.key_waiting()) return 0;
  return abort_test(s, s.machine.take_key()) == KeyVerdict::escape ? 1 : 0;
}

int poll_help_key(ScreenContext& s) {
  if (!s.machine.key_waiting()) return 0;
  return help_test(s, s.machine.take_key());
}

void pause_ticks(ScreenContext& s, int n) {
  Machine& m = s.machine;
  uint16_t remembered = m.tick_word();
  int changes = 0;
  while (changes < n) {
    // One key a pass: the abort tests first, then the help test on the same key.
    if (m.key_waiting()) {
      const uint16_t key_word = m.take_key();
      if (abort_test(s, key_word) == KeyVerdict::escape) return;
      if (help_test(s, key_word) != 0) return;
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

void pause_seconds(ScreenContext& s, int seconds) {
  pause_ticks(s, static_cast<int16_t>(static_cast<uint16_t>(seconds * ticks_per_second)));
}

uint16_t wait_key(ScreenContext& s) {
  s.machine.bell();
  return s.machine.take_key();
}

}  // namespace pagetwin
