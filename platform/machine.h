// The machine the program runs on: what the PC's BIOS gave the program (keyboard,
// timer tick, bell, cursor, screen blanking, display kind) and nothing more, over
// the video memory. Two machines implement it: the terminal that users get and the
// scripted machine that tests drive.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/video.h"

namespace pagetwin {

struct FaultPlan;

// Thrown by Machine::exit_program and caught in main (or by a test): unwinding
// flushes and closes every open file on the way out.
struct ProgramExit {
  int status;
};

// Key words as the BIOS keyboard service returns them: scan code high, character low.
inline constexpr uint8_t scan_code(uint16_t key) { return static_cast<uint8_t>(key >> 8); }
inline constexpr uint8_t char_code(uint16_t key) { return static_cast<uint8_t>(key & 0xFF); }

namespace key {
inline constexpr uint16_t esc = 0x011B;
inline constexpr uint16_t enter = 0x1C0D;
inline constexpr uint16_t ctrl_c = 0x2E03;
inline constexpr uint16_t space = 0x3920;
inline constexpr uint16_t backspace = 0x0E08;
inline constexpr uint16_t tab = 0x0F09;
inline constexpr uint16_t shift_tab = 0x0F00;
// F1..F10 run on from scan code 0x3B; F11 and F12 are the enhanced keyboard's.
inline constexpr uint16_t f1 = 0x3B00;
inline constexpr uint16_t f2 = 0x3C00;
inline constexpr uint16_t f3 = 0x3D00;
inline constexpr uint16_t f4 = 0x3E00;
inline constexpr uint16_t f5 = 0x3F00;
inline constexpr uint16_t f6 = 0x4000;
inline constexpr uint16_t f7 = 0x4100;
inline constexpr uint16_t f8 = 0x4200;
inline constexpr uint16_t f9 = 0x4300;
inline constexpr uint16_t f10 = 0x4400;
inline constexpr uint16_t f11 = 0x8500;
inline constexpr uint16_t f12 = 0x8600;
inline constexpr uint16_t home = 0x4700;
inline constexpr uint16_t up = 0x4800;
inline constexpr uint16_t pgup = 0x4900;
inline constexpr uint16_t left = 0x4B00;
inline constexpr uint16_t pad_centre = 0x4C00;  // the numeric pad's 5 without Num Lock
inline constexpr uint16_t right = 0x4D00;
inline constexpr uint16_t end = 0x4F00;
inline constexpr uint16_t down = 0x5000;
inline constexpr uint16_t pgdn = 0x5100;
inline constexpr uint16_t ins = 0x5200;
inline constexpr uint16_t del = 0x5300;
// The first keys of the character rows; along a row the scan codes run on.
inline constexpr uint16_t digit_1 = 0x0231;
inline constexpr uint16_t q = 0x1071;
inline constexpr uint16_t a = 0x1E61;
inline constexpr uint16_t backslash = 0x2B5C;
}  // namespace key

// What a key word means. Only the scan code counts, so the keypad answers whatever
// Num Lock says.
inline constexpr bool same_key(uint16_t key_word, uint16_t k) { return scan_code(key_word) == scan_code(k); }
inline constexpr bool is_escape(uint16_t key_word) { return same_key(key_word, key::esc); }
inline constexpr bool is_enter(uint16_t key_word) { return same_key(key_word, key::enter); }
inline constexpr bool is_help_key(uint16_t key_word) { return same_key(key_word, key::f1); }
inline constexpr bool is_page_up(uint16_t key_word) { return same_key(key_word, key::pgup); }
// The keys that move a menu's bar to the next line, and back to the one before.
inline constexpr bool moves_bar_forward(uint16_t key_word) {
  return same_key(key_word, key::down) || same_key(key_word, key::right) || same_key(key_word, key::space);
}
inline constexpr bool moves_bar_back(uint16_t key_word) {
  return same_key(key_word, key::up) || same_key(key_word, key::left) || same_key(key_word, key::backspace) ||
         same_key(key_word, key::del);
}
// The abort tests go by the character typed instead, its top bit ignored.
inline constexpr bool types_escape(uint16_t key_word) { return (char_code(key_word) & 0x7F) == char_code(key::esc); }
inline constexpr bool types_ctrl_c(uint16_t key_word) { return (char_code(key_word) & 0x7F) == char_code(key::ctrl_c); }

// Seconds as they pass, for a wait that has a limit: the system's steady clock for
// the program users run, a virtual one that a test moves.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double seconds() = 0;
};

// The system's steady clock.
Clock& steady_clock();

inline constexpr int display_monochrome = 7;
inline constexpr int display_colour = 1;

class Machine {
 public:
  virtual ~Machine() = default;

  VideoMemory& video() { return video_; }
  const VideoMemory& video() const { return video_; }

  // Keyboard: is a key waiting (it stays waiting); take the next key, waiting for one.
  virtual bool key_waiting() = 0;
  virtual uint16_t take_key() = 0;

  // The 16-bit timer tick word, about 18.2 changes a second; wraps from 65535 to 0.
  virtual uint16_t tick_word() = 0;

  // Blocks until a key is waiting or the tick word has changed since the call began.
  // Pauses call it between their passes, so waiting costs no CPU.
  virtual void idle() = 0;

  virtual void bell() = 0;

  // 7 for a monochrome display, 1 for colour.
  virtual int display_kind() const = 0;

  // 1: send only the cells that changed; 0: repaint everything. Same picture either way.
  virtual void set_output_method(int method) { output_method_ = method; }
  int output_method() const { return output_method_; }

  // Called now and then during long work between waits: an end of the program asked
  // for from outside (a signal) takes effect here rather than at the next wait.
  virtual void check_interrupt() {}

  // Cells changed outside a wait; the machine may draw them, at a rate of its choosing.
  virtual void screen_changed() {}
  // One step of an exploding window opening has been drawn into video memory.
  virtual void animation_step() {}

  // The window kit's start-up and shut-down: the user's screen is saved, and later given back.
  virtual void save_user_screen() {}
  virtual void restore_user_screen() {}

  // Standard output while the screen is in use: written at the hardware cursor as a
  // teletype would (CR to column 0, LF a row down, scrolling at the bottom).
  void teletype(std::string_view text);

  // The faults a test has armed on this machine; null on a machine where nothing
  // fails on purpose, as on the one users get.
  virtual FaultPlan* fault_plan() { return nullptr; }

  // Ends the program with `status` by unwinding to main.
  [[noreturn]] void exit_program(int status) { throw ProgramExit{status}; }

  // What work under way does before the process stops (Ctrl-Z, SIGTSTP) and the
  // user has the shell: the split puts the pages it has written on disk, so that
  // they can be looked at meanwhile. Set while the work runs; an empty function
  // clears it.
  void set_before_stop(std::function<void()> hook) { before_stop_ = std::move(hook); }

 protected:
  // Called by a machine that stops the process, before it gives the terminal back.
  void run_before_stop() {
    if (before_stop_) before_stop_();
  }
  // Every byte that went through teletype(), for tests to read.
  virtual void on_standard_output(std::string_view) {}

  VideoMemory video_;
  int output_method_ = 1;

 private:
  std::function<void()> before_stop_;
};

}  // namespace pagetwin
