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
  if (types_ctrl_c(key_word)) end_on_ctrl_c(s);
  return types_escape(key_word) ? KeyVerdict::escape : KeyVerdict::ignore;
}

bool help_test(ScreenContext& s, uint16_t key_word) {
  if (!is_help_key(key_word)) return false;
  if (s.help) s.help();
  return true;
}

}  // namespace

bool poll_abort_key(ScreenContext& s) {
  if (!s.machine.key_waiting()) return false;
  return abort_test(s, s.machine.take_key()) == KeyVerdict::escape;
}

bool poll_help_key(ScreenContext& s) {
  if (!s.machine.key_waiting()) return false;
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
      if (help_test(s, key_word)) return;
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
