// Everything in this file is async-signal-safe: the handlers, and the code that sets
// up or reads what they touch. Its record is process-wide by nature, so it lives
// here and not in a machine.
#include "platform/signal_trap.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

namespace pagetwin {

namespace {

volatile sig_atomic_t pending_exit_signal = 0;
volatile sig_atomic_t window_resized = 0;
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
  wake_poll();
}

void on_resize_signal(int) {
  window_resized = 1;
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

// Every signal whose default action ends the process is caught: those sent to end the
// program unwind it as SIGTERM does; those of a fault put the terminal back and end it.
constexpr int exit_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF};
constexpr int crash_signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT, SIGXCPU, SIGSYS, SIGTRAP};
// A resize redraws; a write to a terminal that went away must fail, not end the program.
constexpr int other_signals[] = {SIGWINCH, SIGPIPE};
static_assert(std::size(exit_signals) + std::size(crash_signals) + std::size(other_signals) ==
              SignalTrap::signal_count);

}  // namespace

void write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

bool SignalTrap::install() {
  if (installed_) return true;
  if (pipe2(wake_pipe_, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  pending_exit_signal = 0;
  window_resized = 0;
  crash_tty_fd = -1;
  wake_write_fd = wake_pipe_[1];

  size_t slot = 0;
  auto catch_signal = [&](int sig, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, &previous_actions_[slot++]);
  };
  for (int sig : exit_signals) catch_signal(sig, on_exit_signal, 0);
  // The crash handler runs on a stack of its own, so that it runs after a stack overflow too.
  static char crash_stack[64 * 1024];
  stack_t alternate{};
  alternate.ss_sp = crash_stack;
  alternate.ss_size = sizeof crash_stack;
  sigaltstack(&alternate, nullptr);
  constexpr auto crash_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER | SA_ONSTACK);  // sa_flags is an int
  for (int sig : crash_signals) catch_signal(sig, on_crash_signal, crash_flags);
  for (int sig : other_signals) catch_signal(sig, sig == SIGWINCH ? on_resize_signal : SIG_IGN, 0);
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
  size_t slot = 0;
  for (int sig : exit_signals) sigaction(sig, &previous_actions_[slot++], nullptr);
  for (int sig : crash_signals) sigaction(sig, &previous_actions_[slot++], nullptr);
  for (int sig : other_signals) sigaction(sig, &previous_actions_[slot++], nullptr);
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
}

bool SignalTrap::take_resize() {
  if (!window_resized) return false;
  window_resized = 0;
  return true;
}

}  // namespace pagetwin
