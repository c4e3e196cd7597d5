/*
 * Plays a sorted key script against a virtual clock and turns video memory into strings to
 * compare. The script's front is the next key due. Both waits run the hook first, then move time
 * through advance, which throws past the limit.
 */
#include "scripted_machine.h"

#include <algorithm>
#include <cstdio>

namespace pagetwin {

void ScriptedMachine::press(uint16_t word, uint32_t at_tick) {
  // With keys at ticks 5, 5 and 9, a new one at 5 goes in just before the 9.
  auto later = std::find_if(script_.begin(), script_.end(), [at_tick](const ScriptKey& k) { return k.tick > at_tick; });
  script_.insert(later, ScriptKey{at_tick, word});
}

bool ScriptedMachine::key_waiting() { return !script_.empty() && script_.front().tick <= now_; }

uint16_t ScriptedMachine::take_key() {
  if (on_wait) on_wait(*this);
  // Checked after the hook, which may itself press the awaited key.
  if (script_.empty()) throw ScriptExhausted{now_};
  if (script_.front().tick > now_) advance(script_.front().tick - now_);
  const uint16_t word = script_.front().word;
  script_.pop_front();
  return word;
}

void ScriptedMachine::idle() {
  if (on_wait) on_wait(*this);
  // A key already due ends the wait without spending a tick.
  if (key_waiting()) return;
  advance(1);
}

void ScriptedMachine::advance(uint32_t ticks) {
  now_ += ticks;
  if (now_ > tick_limit) throw ScriptExhausted{now_};
}

std::vector<std::string> screen_text(const VideoMemory& video) {
  std::vector<std::string> rows;
  for (int r = 0; r < VideoMemory::rows; ++r) rows.push_back(screen_row_text(video, r, 0, VideoMemory::cols));
  return rows;
}

std::vector<std::string> screen_attributes(const VideoMemory& video) {
  std::vector<std::string> rows;
  for (int r = 0; r < VideoMemory::rows; ++r) {
    std::string row;
    for (int c = 0; c < VideoMemory::cols; ++c) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", video.at(r, c).attr);
      row += hex;
    }
    rows.push_back(row);
  }
  return rows;
}

std::string screen_row_text(const VideoMemory& video, int row, int col, int width) {
  std::string text;
  // Stops at the right edge, so the text can be shorter than width.
  for (int c = col; c < col + width && c < VideoMemory::cols; ++c) text += static_cast<char>(video.at(row, c).ch);
  return text;
}

}  // namespace pagetwin
