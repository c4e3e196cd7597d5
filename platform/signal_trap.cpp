// Everything in this file is async-signal-safe: the handlers, and the code that sets
// up or reads what they touch. Its record is process-wide by nature, so it lives
// here and not in a machine.
#include "platform/signal_trap.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace pagetwin {

namespace {

volatile sig_atomic_t pending_exit_signal = 0;
volatile sig_atomic_t exit_signal_seen = 0;  // stays set when the signal is taken
volatile sig_atomic_t window_resized = 0;
volatile sig_atomic_t resumed = 0;
volatile sig_atomic_t stop_asked = 0;
int wake_write_fd = -1;  // write end of the self-pipe that ends a wait in poll()
// The crash record: the terminal's modes as they were, and the escape text that resets
// colours, shows the cursor, ends keypad mode and leaves the alternate screen.
// crash_tty_fd stays -1 until the rest is complete.
volatile sig_atomic_t crash_tty_fd = -1;
termios crash_tty_modes;
char crash_text[256];
size_t crash_text_size = 0;

// Makes a wait in poll() return; keeps errno for the code the signal interrupted.
void wake_poll() {
  const int saved = errno;
  if (wake_write_fd >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = write(wake_write_fd, &byte, 1);
  }
  errno = saved;
}

void on_exit_signal(int sig) {
  pending_exit_signal = sig;
  exit_signal_seen = 1;
  wake_poll();
}

void on_resize_signal(int) {
  window_resized = 1;
  wake_poll();
}

void on_stop_signal(int) {
  stop_asked = 1;
  wake_poll();
}

void on_resume_signal(int) {
  resumed = 1;
  wake_poll();
}

// The terminal is put back, then the signal is raised again with its default action
// (the handler was reset on entry).
void on_crash_signal(int sig) {
  const int fd = crash_tty_fd;
  if (fd >= 0) {
    tcsetattr(fd, TCSANOW, &crash_tty_modes);
    write_all(fd, crash_text, crash_text_size);
  }
  raise(sig);
}

// The handler for a signal of `role`, and its flags; null for a signal left alone.
struct Handling {
  void (*handler)(int);
  int flags;
};
Handling handling_of(SignalRole role) {
  // The crash handler runs on a stack of its own, so that it runs after a stack
  // overflow too, and once: the default action comes back as it starts.
  constexpr auto crash_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER | SA_ONSTACK);  // sa_flags is an int
  switch (role) {
    case SignalRole::exit: return {on_exit_signal, 0};
    case SignalRole::crash: return {on_crash_signal, crash_flags};
    case SignalRole::resize: return {on_resize_signal, 0};
    case SignalRole::resume: return {on_resume_signal, 0};
    case SignalRole::stop: return {on_stop_signal, 0};
    case SignalRole::ignored: return {SIG_IGN, 0};
    case SignalRole::left_alone: break;
  }
  return {nullptr, 0};
}

}  // namespace

SignalRole signal_role(int sig) {
  switch (sig) {
    case SIGKILL:
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGCHLD:
    case SIGURG: return SignalRole::left_alone;
    // SIGQUIT and SIGXCPU come from outside, like SIGTERM, and end the run as it does:
    // a restore and re-raise would leave the page files up to a block apart.
    case SIGILL:
    case SIGTRAP:
    case SIGABRT:
    case SIGBUS:
    case SIGFPE:
    case SIGSEGV:
    case SIGSYS: return SignalRole::crash;
    case SIGWINCH: return SignalRole::resize;
    case SIGCONT: return SignalRole::resume;
    case SIGPIPE:
    case SIGXFSZ: return SignalRole::ignored;
    default:
      // SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGALRM, SIGXCPU, SIGSTKFLT, SIGIO,
      // SIGPWR, the real-time signals, and any other whose default is to end the process.
      return sig >= 1 && sig <= last_signal() ? SignalRole::exit : SignalRole::left_alone;
  }
}

int last_signal() { return SIGRTMAX; }

bool exit_requested() { return exit_signal_seen != 0; }

void write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

bool SignalTrap::install(bool take_stops) {
  if (installed_) return true;
  if (pipe2(wake_pipe_, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  pending_exit_signal = 0;
  exit_signal_seen = 0;
  window_resized = 0;
  resumed = 0;
  stop_asked = 0;
  crash_tty_fd = -1;
  wake_write_fd = wake_pipe_[1];

  static char crash_stack[64 * 1024];
  stack_t alternate{};
  alternate.ss_sp = crash_stack;
  alternate.ss_size = sizeof crash_stack;
  sigaltstack(&alternate, nullptr);
  caught_.reset();
  for (int sig = 1; sig <= last_signal() && sig < NSIG; ++sig) {
    const SignalRole role = sig == SIGTSTP && take_stops ? SignalRole::stop : signal_role(sig);
    const Handling handling = handling_of(role);
    if (handling.handler == nullptr) continue;
    struct sigaction action {};
    action.sa_handler = handling.handler;
    action.sa_flags = handling.flags;
    sigemptyset(&action.sa_mask);
    // The C library keeps a few real-time signals for itself and refuses them.
    if (sigaction(sig, &action, &previous_actions_[static_cast<size_t>(sig)]) == 0)
      caught_.set(static_cast<size_t>(sig));
  }
  installed_ = true;
  return true;
}

void SignalTrap::arm_crash_restore(int tty_fd, const termios& modes, std::string_view reset_text) {
  crash_tty_fd = -1;
  crash_tty_modes = modes;
  crash_text_size = reset_text.size() < sizeof crash_text ? reset_text.size() : sizeof crash_text;
  std::memcpy(crash_text, reset_text.data(), crash_text_size);
  crash_tty_fd = tty_fd;
}

void SignalTrap::remove() {
  if (!installed_) return;
  installed_ = false;
  crash_tty_fd = -1;
  exit_signal_seen = 0;  // nothing the trap's handlers noted outlives it
  for (size_t sig = 1; sig < caught_.size(); ++sig)
    if (caught_.test(sig)) sigaction(static_cast<int>(sig), &previous_actions_[sig], nullptr);
  caught_.reset();
  wake_write_fd = -1;
  for (int& fd : wake_pipe_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void SignalTrap::drain_wake() {
  char drain[64];
  while (read(wake_pipe_[0], drain, sizeof drain) > 0) {
  }
}

int SignalTrap::exit_signal() const { return pending_exit_signal; }

int SignalTrap::take_exit_signal() {
  const int sig = pending_exit_signal;
  pending_exit_signal = 0;
  return sig;
}

void SignalTrap::note_hangup() {
  if (!pending_exit_signal) pending_exit_signal = SIGHUP;
  exit_signal_seen = 1;
}

bool SignalTrap::take_resize() {
  if (!window_resized) return false;
  window_resized = 0;
  return true;
}

bool SignalTrap::take_stop() {
  if (!stop_asked) return false;
  stop_asked = 0;
  return true;
}

void SignalTrap::note_stop() { stop_asked = 1; }

void SignalTrap::stop_process() {
  // SIGTSTP with its default action, to the whole group as the terminal sends it
  // (a pipe's writer stops with the program); the handler comes back once it goes on.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  struct sigaction handler {};
  sigaction(SIGTSTP, &default_action, &handler);
  sigset_t tstp, before;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, &before);
  kill(0, SIGTSTP);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGTSTP, &handler, nullptr);
  stop_asked = 0;  // the stop asked for is the one made
}

bool SignalTrap::take_resume() {
  if (!resumed) return false;
  resumed = 0;
  return true;
}

}  // namespace pagetwin
