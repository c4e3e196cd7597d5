// A machine for tests: a virtual tick clock that moves only when the program waits,
// a script of keys each released at a given tick, and a hook called at every point
// where the program waits so a test can look at the cells, attributes and cursor.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/fault_plan.h"
#include "platform/machine.h"

namespace pagetwin {

// A clock that moves only when a test moves it.
class VirtualClock : public Clock {
 public:
  double seconds() override { return now_; }
  void advance(double seconds) { now_ += seconds; }

 private:
  double now_ = 0;
};

// Thrown when the program waits for a key that the script will never release, or
// runs far longer than any test needs: a test fails instead of hanging.
struct ScriptExhausted {
  uint32_t tick;
};

class ScriptedMachine : public Machine {
 public:
  struct ScriptKey {
    uint32_t tick;  // released when the clock reaches this tick
    uint16_t word;
  };

  explicit ScriptedMachine(int display_kind = display_colour) : display_kind_(display_kind) {}

  // Keys are released in tick order; keys of the same tick in the order given.
  void press(uint16_t word, uint32_t at_tick = 0);
  void press_all(std::initializer_list<uint16_t> words, uint32_t at_tick = 0) {
    for (uint16_t w : words) press(w, at_tick);
  }

  bool key_waiting() override;
  uint16_t take_key() override;
  uint16_t tick_word() override { return static_cast<uint16_t>(now_); }
  void idle() override;
  void bell() override { ++bells_; }
  int display_kind() const override { return display_kind_; }
  void save_user_screen() override { user_screen_saved_ = true; }
  void restore_user_screen() override { user_screen_restored_ = true; }

  // The full tick count since the start (not wrapped), for tests that measure pauses.
  uint32_t now() const { return now_; }
  void set_now(uint32_t tick) { now_ = tick; }
  int bells() const { return bells_; }
  size_t keys_left() const { return script_.size(); }
  const std::string& standard_output() const { return standard_output_; }
  bool user_screen_saved() const { return user_screen_saved_; }
  bool user_screen_restored() const { return user_screen_restored_; }

  // Called at every wait (idle and key wait) before the clock moves.
  std::function<void(ScriptedMachine&)> on_wait;

  // A test fails with ScriptExhausted once the clock passes this many ticks.
  uint32_t tick_limit = 1'000'000;

  // The faults a test arms; the program finds them through fault_plan().
  FaultPlan faults;
  FaultPlan* fault_plan() override { return &faults; }

 protected:
  void on_standard_output(std::string_view text) override { standard_output_.append(text); }

 private:
  void advance(uint32_t ticks);

  int display_kind_;
  uint32_t now_ = 0;
  int bells_ = 0;
  std::deque<ScriptKey> script_;
  std::string standard_output_;
  bool user_screen_saved_ = false;
  bool user_screen_restored_ = false;
};

// The 25 text rows of the screen, one string per row, and the attribute layer as
// rows of two-digit hex numbers: whole-screen comparisons in tests.
std::vector<std::string> screen_text(const VideoMemory& video);
std::vector<std::string> screen_attributes(const VideoMemory& video);
// The text of `width` cells from (row, col).
std::string screen_row_text(const VideoMemory& video, int row, int col, int width);

}  // namespace pagetwin
