// The terminal machine's signal trap: every handler it installs, and everything a
// handler may touch. Only one trap is installed at a time.
//
// What the trap does with each signal follows from the signal's default action
// (signal_role): every signal that would end the process is caught, from 1 to the
// last real-time signal, so that none leaves the terminal raw.
//
// A handler touches this and nothing else:
//  - flags of type volatile sig_atomic_t: the exit signal that arrived (SIGTERM,
//    SIGHUP, SIGQUIT, SIGPWR, a real-time signal, ...) and that one arrived at all, that the
//    window was resized (SIGWINCH), that the program goes on after a stop (SIGCONT),
//    that a stop was asked for (SIGTSTP, where the trap takes stops);
//  - the write end of the wake pipe, one byte through write(2), with errno kept;
//  - on a crash signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS), the crash record made before the
//    handlers can run it: the terminal's descriptor, its modes as they were and the
//    escape text that resets it, through tcsetattr(2) and write(2); then raise(3)
//    ends the process with the signal's default action.
// A handler allocates nothing, takes no lock, and calls neither stdio nor curses:
// the machine acts on the flags at its next poll, outside every handler: a stop asked
// for with SIGTSTP, too, is made there (stop_process), once the terminal is given back.
// The exit
// handlers are installed without SA_RESTART, so that a write blocked on a pipe that
// nobody reads returns (EINTR) when one arrives.
#pragma once

#include <signal.h>
#include <termios.h>

#include <array>
#include <bitset>
#include <cstddef>
#include <string_view>

namespace pagetwin {

// Writes everything, retrying after signals; gives up on any other error, so a
// terminal that has gone away (EIO) costs nothing. Async-signal-safe.
void write_all(int fd, const char* data, size_t size);

// What the trap does with a signal.
enum class SignalRole {
  // Not touched: SIGKILL and SIGSTOP cannot be caught; SIGTTIN and SIGTTOU stop the
  // process; SIGCHLD and SIGURG are ignored anyway.
  left_alone,
  stop,     // SIGTSTP, where the trap takes stops: noted, and made at the next poll
  exit,     // ends the run as SIGTERM does: files flushed by unwinding, terminal given back
  crash,    // a fault (its default dumps core): the terminal is put back, then the default action
  resize,   // SIGWINCH: the frame is drawn again
  resume,   // SIGCONT: the program was stopped and goes on; the terminal is taken over again
  ignored,  // SIGPIPE, SIGXFSZ: a write that cannot be done must fail, not end the program
};

SignalRole signal_role(int sig);
// The highest signal number of this system: its last real-time signal.
int last_signal();

// An exit signal has arrived while the trap is installed, whether or not it was
// taken since. Work that could wait for ever (a write to a pipe that nobody reads)
// gives up once this holds. Async-signal-safe.
bool exit_requested();

class SignalTrap {
 public:
  SignalTrap() = default;
  ~SignalTrap() { remove(); }
  SignalTrap(const SignalTrap&) = delete;
  SignalTrap& operator=(const SignalTrap&) = delete;

  // Installs the handlers, keeping the actions they replace, with the flags clear
  // and the crash restore not yet armed. With `take_stops`, SIGTSTP is caught too, for
  // a program that must give the terminal back before it stops; otherwise it keeps
  // its action. False, with nothing installed, when the wake pipe cannot be made.
  // Done before curses starts, so that curses leaves these signals alone.
  bool install(bool take_stops = false);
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
  // Whether the program went on after a stop (SIGCONT) since the last call.
  bool take_resume();
  // Whether a stop was asked for (SIGTSTP, or note_stop) since the last call.
  bool take_stop();
  // A stop is asked for from inside (Ctrl-Z read as a key from a raw terminal).
  void note_stop();
  // Stops the process group as SIGTSTP's default action does, and returns once it
  // goes on (SIGCONT); where nobody can start it again (an orphaned process group)
  // the system leaves it running and this returns at once.
  void stop_process();

 private:
  bool installed_ = false;
  std::array<struct sigaction, NSIG> previous_actions_{};
  std::bitset<NSIG> caught_;  // the signals whose action was replaced
  int wake_pipe_[2] = {-1, -1};
};

}  // namespace pagetwin
