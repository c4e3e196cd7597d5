// The machine users get: the video memory drawn on a real terminal through ncursesw,
// keys decoded into PC key words, and the tick word from the monotonic clock.
#pragma once

#include <memory>
#include <string>

#include "platform/machine.h"

namespace pagetwin {

class TerminalMachine : public Machine {
 public:
  // Takes over the terminal; null, with `refusal` saying what is needed, when standard
  // input or output is not a terminal (or there is no controlling terminal), too few files can be opened for a run, the
  // terminal type cannot be driven, or the terminal is smaller than 80 x 24. Nothing
  // is drawn when it refuses.
  static std::unique_ptr<TerminalMachine> open(std::string* refusal);
  ~TerminalMachine() override;

  // Gives the terminal back; idempotent. After the kit's shut-down the user's screen
  // returns; otherwise the program's last screen is left visible on the terminal.
  void close();

  bool key_waiting() override;
  uint16_t take_key() override;
  uint16_t tick_word() override;
  void idle() override;
  void bell() override;
  int display_kind() const override;
  void set_output_method(int method) override;
  void check_interrupt() override;
  void screen_changed() override;
  void animation_step() override;
  void save_user_screen() override;
  void restore_user_screen() override;

  struct State;

 private:
  TerminalMachine();
  // Starts curses and the signal trap; the refusal, or empty.
  std::string start(const char* term);
  void present();
  void redraw_after_resize();
  void suspend();
  void handle_signals();
  void read_terminal();
  void wait_for_terminal(int timeout_ms);
  void leave_last_screen();

  std::unique_ptr<State> state_;
};

}  // namespace pagetwin
