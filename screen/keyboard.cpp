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

namespace {

// Every pause's loop: n changes of the tick word, idling between them, one waiting
// key taken a pass; `ends` says whether a key ends the pause early. The changes
// counted.
template <typename Ends>
int count_ticks(ScreenContext& s, int n, Ends ends) {
  Machine& m = s.machine;
  uint16_t remembered = m.tick_word();
  int changes = 0;
  while (changes < n) {
    if (m.key_waiting() && ends(m.take_key())) break;
    const uint16_t now = m.tick_word();
    if (now != remembered) {
      ++changes;
      remembered = now;
      continue;
    }
    m.idle();
  }
  return changes;
}

}  // namespace

void pause_ticks(ScreenContext& s, int n) {
  // The abort tests first, then the help test on the same key.
  count_ticks(s, n, [&s](uint16_t key_word) {
    return abort_test(s, key_word) == KeyVerdict::escape || help_test(s, key_word);
  });
}

bool pause_ticks_until_escape(ScreenContext& s, int n, int* waited) {
  bool escaped = false;
  const int changes = count_ticks(s, n, [&](uint16_t key_word) {
    escaped = abort_test(s, key_word) == KeyVerdict::escape;
    return escaped;
  });
  if (waited != nullptr) *waited = changes;
  return escaped;
}

void pause_seconds(ScreenContext& s, int seconds) {
  pause_ticks(s, static_cast<int16_t>(static_cast<uint16_t>(seconds * ticks_per_second)));
}

uint16_t wait_key(ScreenContext& s) {
  s.machine.bell();
  return s.machine.take_key();
}

}  // namespace pagetwin
