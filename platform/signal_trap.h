// The terminal machine's signal trap: every handler it installs, and everything a
// handler may touch. Only one trap is installed at a time.
//
// A handler touches this and nothing else:
//  - two flags of type volatile sig_atomic_t: the exit signal that arrived (SIGTERM,
//    SIGHUP, SIGINT, ...) and that the window was resized (SIGWINCH);
//  - the write end of the wake pipe, one byte through write(2), with errno kept;
//  - on a crash signal (SIGSEGV, SIGABRT, ...), the crash record made before the
//    handlers can run it: the terminal's descriptor, its modes as they were and the
//    escape text that resets it, through tcsetattr(2) and write(2); then raise(3)
//    ends the process with the signal's default action.
// A handler allocates nothing, takes no lock, and calls neither stdio nor curses:
// the machine acts on the flags at its next poll, outside every handler.
#pragma once

#include <signal.h>
#include <termios.h>

#include <array>
#include <cstddef>
#include <string_view>

namespace pagetwin {

// Writes everything, retrying after signals; gives up on any other error, so a
// terminal that has gone away (EIO) costs nothing. Async-signal-safe.
void write_all(int fd, const char* data, size_t size);

class SignalTrap {
 public:
  SignalTrap() = default;
  ~SignalTrap() { remove(); }
  SignalTrap(const SignalTrap&) = delete;
  SignalTrap& operator=(const SignalTrap&) = delete;

  // Installs the handlers, keeping the actions they replace, with both flags clear
  // and the crash restore not yet armed. False, with nothing installed, when the wake
  // pipe cannot be made. Done before curses starts, so that curses leaves these
  // signals alone.
  bool install();
  // From now on a crash puts `tty_fd` back into `modes` and writes `reset_text`
  // (cut at 256 bytes) to it.
  void arm_crash_restore(int tty_fd, const termios& modes, std::string_view reset_text);
  // Puts the replaced actions back and closes the wake pipe; idempotent.
  void remove();

  // The read end of the wake pipe: readable once a signal has arrived, for poll().
  int wake_fd() const { return wake_pipe_[0]; }
  // Reads away what the handlers wrote to the wake pipe.
  void drain_wake();

  // The exit signal that arrived and is not yet taken; 0 when none did.
  int exit_signal() const;
  // The exit signal that arrived, or 0; it counts as taken.
  int take_exit_signal();
  // The terminal hung up: that counts as SIGHUP unless another exit signal came first.
  void note_hangup();
  // Whether the window was resized since the last call.
  bool take_resize();

  static constexpr size_t signal_count = 19;

 private:
  bool installed_ = false;
  std::array<struct sigaction, signal_count> previous_actions_{};
  int wake_pipe_[2] = {-1, -1};
};

}  // namespace pagetwin
