// A machine with no screen and no keyboard, for runs that nobody watches: the cells
// are drawn into video memory that nothing shows, the tick word moves on at every
// read so that a pause ends as soon as it is counted out, no key is ever waiting,
// and a wait for a key returns at once. Nothing here needs a terminal. With a signal
// trap, an exit signal ends the program at the next look at the keyboard, as on the
// terminal: at a page start the page files hold whole pages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "platform/signal_trap.h"

namespace pagetwin {

class HeadlessMachine : public Machine {
 public:
  explicit HeadlessMachine(SignalTrap* trap = nullptr) : trap_(trap) {}

  bool key_waiting() override {
    check_interrupt();
    return false;
  }
  // The key that a wait is answered with: Enter, which every prompt takes as "go on".
  uint16_t take_key() override {
    check_interrupt();
    return key::enter;
  }
  uint16_t tick_word() override { return ++tick_; }
  void idle() override { check_interrupt(); }
  void check_interrupt() override {
    if (trap_ == nullptr || trap_->exit_signal() == 0) return;
    ended_by_ = trap_->take_exit_signal();
    exit_program(128 + ended_by_);
  }
  // The exit signal that ended the program, or 0.
  int ended_by_signal() const { return ended_by_; }
  void bell() override {}
  int display_kind() const override { return display_colour; }

  // What the program sent to standard output while the screen was in use (the
  // kit's bad-handle message), so that it can be told on a real stream.
  const std::string& standard_output() const { return standard_output_; }

 protected:
  void on_standard_output(std::string_view text) override { standard_output_.append(text); }

 private:
  SignalTrap* trap_;
  uint16_t tick_ = 0;
  int ended_by_ = 0;
  std::string standard_output_;
};

}  // namespace pagetwin
