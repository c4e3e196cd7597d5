#include "platform/signal_trap.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace pagetwin {
namespace {

bool wake_fd_readable(const SignalTrap& trap) {
  pollfd fd{trap.wake_fd(), POLLIN, 0};
  return poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN) != 0;
}

TEST(SignalTrap, ExitSignalsAreNotedForThePollAndWakeIt) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGUSR1, SIGUSR2, SIGALRM}) {
    SCOPED_TRACE(sig);
    SignalTrap trap;
    ASSERT_TRUE(trap.install());
    EXPECT_EQ(trap.exit_signal(), 0);
    EXPECT_FALSE(exit_requested());
    EXPECT_FALSE(wake_fd_readable(trap));
    raise(sig);
    EXPECT_TRUE(wake_fd_readable(trap));
    trap.drain_wake();
    EXPECT_FALSE(wake_fd_readable(trap));
    EXPECT_EQ(trap.exit_signal(), sig);
    EXPECT_EQ(trap.take_exit_signal(), sig);
    EXPECT_EQ(trap.exit_signal(), 0);
    EXPECT_EQ(trap.take_exit_signal(), 0);
    // That one came stays known while the trap is there, taken or not.
    EXPECT_TRUE(exit_requested());
    trap.remove();
    EXPECT_FALSE(exit_requested());
  }
}

// How a child process fared after raising a signal to itself.
struct Fate {
  int ended_by = 0;  // the signal that ended it, or 0
  bool stopped = false;
  std::string said;  // what it wrote to its pipe: the crash reset text, then its report
};

// Runs `child` in a child process with no core dumps, which raises its signal and
// reports to the pipe it is given; a child that stops is ended after it stopped.
template <typename Child>
Fate fate_of(Child child) {
  int ends[2];
  if (pipe(ends) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    child(ends[1]);
    _exit(0);
  }
  close(ends[1]);
  Fate fate;
  int status = 0;
  waitpid(pid, &status, WUNTRACED);
  if (WIFSTOPPED(status)) {
    fate.stopped = true;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else if (WIFSIGNALED(status)) {
    fate.ended_by = WTERMSIG(status);
  }
  char buffer[256];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
    fate.said.append(buffer, static_cast<size_t>(got));
  close(ends[0]);
  return fate;
}

void raise_unblocked(int sig) {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
}

// The table of every signal of this system, from 1 to the last real-time signal,
// against what its default action does, found by raising it in a child: each one
// whose default ends the process is caught. Those of a fault put the terminal back
// and still end the process by the signal; SIGPIPE and SIGXFSZ are ignored, so that
// a write that cannot be done fails as a write; every other one is noted as an exit
// signal, as SIGTERM is, and wakes the poll. Those whose default does not end the
// process are left to it, but for a resize and SIGCONT, which are noted.
TEST(SignalTrap, EverySignalThatWouldEndTheProcessIsCaught) {
  // SIGQUIT and SIGXCPU come from outside, as SIGTERM does: exit signals, not faults.
  const std::set<int> faults = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};
  const std::set<int> ignored = {SIGPIPE, SIGXFSZ};
  const std::string reset_text = "\x1b[0mreset";
  std::set<int> exit_signals;
  for (int sig = 1; sig <= SIGRTMAX; ++sig) {
    SCOPED_TRACE(std::to_string(sig) + " " + (sigabbrev_np(sig) ? sigabbrev_np(sig) : "(real-time)"));
    struct sigaction now {};
    if (sigaction(sig, nullptr, &now) != 0) continue;  // kept by the C library for itself
    if (sig == SIGKILL || sig == SIGSTOP) continue;    // cannot be caught

    const Fate by_default = fate_of([sig](int) {
      signal(sig, SIG_DFL);
      raise_unblocked(sig);
    });
    // clang-format off
    const Fate trapped = fate_of([sig, &reset_text](int fd) {
      SignalTrap trap;
      if (!trap.install()) _exit(1);
      trap.arm_crash_restore(fd, termios{}, reset_text);
      raise_unblocked(sig);
      pollfd wake{trap.wake_fd(), POLLIN, 0};
      const bool woke = poll(&wake, 1, 0) == 1;
      char report[96];
      const int n = std::snprintf(report, sizeof report, "exit=%d requested=%d resized=%d resumed=%d woke=%d",
                                  trap.exit_signal(), exit_requested() ? 1 : 0, trap.take_resize() ? 1 : 0,
                                  trap.take_resume() ? 1 : 0, woke ? 1 : 0);
      [[maybe_unused]] const ssize_t put = write(fd, report, static_cast<size_t>(n));
    });
    // clang-format on
    const bool ends_by_default = by_default.ended_by == sig;
    const std::string quiet = "exit=0 requested=0 resized=0 resumed=0 woke=0";
    if (ends_by_default && faults.count(sig)) {
      EXPECT_EQ(trapped.ended_by, sig);
      EXPECT_EQ(trapped.said, reset_text);
    } else if (ends_by_default && ignored.count(sig)) {
      EXPECT_EQ(trapped.said, quiet);
    } else if (ends_by_default) {
      EXPECT_EQ(trapped.said, "exit=" + std::to_string(sig) + " requested=1 resized=0 resumed=0 woke=1");
      exit_signals.insert(sig);
    } else if (sig == SIGWINCH) {
      EXPECT_EQ(trapped.said, "exit=0 requested=0 resized=1 resumed=0 woke=1");
    } else if (sig == SIGCONT) {
      EXPECT_EQ(trapped.said, "exit=0 requested=0 resized=0 resumed=1 woke=1");
    } else {
      // Ignored or a stop by default, and so with the trap.
      EXPECT_EQ(trapped.stopped, by_default.stopped);
      EXPECT_EQ(trapped.ended_by, 0);
      if (!trapped.stopped) {
        EXPECT_EQ(trapped.said, quiet);
      }
    }
    if (faults.count(sig) || ignored.count(sig)) {
      EXPECT_TRUE(ends_by_default) << "its default should end the process";
    }
  }
  // The signals an adversarial trial found uncaught are among them.
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGPWR, SIGIO, SIGSTKFLT, SIGRTMIN, SIGRTMIN + 3, SIGRTMAX})
    EXPECT_EQ(exit_signals.count(sig), 1u) << sig;
}

TEST(SignalTrap, ResizeIsTakenOnce) {
  SignalTrap trap;
  ASSERT_TRUE(trap.install());
  EXPECT_FALSE(trap.take_resize());
  raise(SIGWINCH);
  EXPECT_TRUE(wake_fd_readable(trap));
  EXPECT_TRUE(trap.take_resize());
  EXPECT_FALSE(trap.take_resize());
  EXPECT_EQ(trap.exit_signal(), 0);
}

TEST(SignalTrap, HangupCountsAsSighupUnlessAnotherExitSignalCameFirst) {
  SignalTrap trap;
  ASSERT_TRUE(trap.install());
  trap.note_hangup();
  EXPECT_EQ(trap.take_exit_signal(), SIGHUP);
  raise(SIGTERM);
  trap.note_hangup();
  EXPECT_EQ(trap.take_exit_signal(), SIGTERM);
}

TEST(SignalTrap, WritingToAVanishedReaderFailsInsteadOfEndingTheProgram) {
  SignalTrap trap;
  ASSERT_TRUE(trap.install());
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  EXPECT_EQ(write(ends[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  close(ends[1]);
}

// Where the trap takes stops, SIGTSTP is only noted: the process goes on, to give the
// terminal back first. stop_process() then stops it (with its whole group, as the
// terminal's Ctrl-Z would), returns once it goes on, and the trap takes the next
// SIGTSTP again. Ctrl-Z read as a key is noted the same way.
TEST(SignalTrap, AStopIsNotedThenMadeWhereTheTrapTakesStops) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    setpgid(0, 0);  // the stop is the group's: a group of its own, not the test runner's
    SignalTrap trap;
    if (!trap.install(/*take_stops=*/true)) _exit(1);
    raise(SIGTSTP);
    const bool woke = wake_fd_readable(trap);
    const bool noted = trap.take_stop();
    const bool taken_once = !trap.take_stop();
    trap.note_stop();
    const bool key_noted = trap.take_stop();
    trap.stop_process();
    raise(SIGTSTP);  // the handler is back after the stop
    char said[96];
    const int n = std::snprintf(said, sizeof said, "woke=%d noted=%d once=%d key=%d resumed=%d again=%d", woke, noted,
                                taken_once, key_noted, trap.take_resume(), trap.take_stop());
    [[maybe_unused]] const ssize_t put = write(report[1], said, static_cast<size_t>(n));
    _exit(0);
  }
  close(report[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status)) << "stop_process() did not stop the process";
  EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
  kill(child, SIGCONT);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  char said[96] = {};
  [[maybe_unused]] const ssize_t got = read(report[0], said, sizeof said - 1);
  close(report[0]);
  EXPECT_STREQ(said, "woke=1 noted=1 once=1 key=1 resumed=1 again=1");
}

void mark_usr1(int) {}

TEST(SignalTrap, RemovingGivesBackTheActionsItReplacedAndIsIdempotent) {
  struct sigaction own {
  }, before{};
  own.sa_handler = mark_usr1;
  sigemptyset(&own.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &own, &before), 0);
  {
    SignalTrap trap;
    ASSERT_TRUE(trap.install());
    struct sigaction now {};
    sigaction(SIGUSR1, nullptr, &now);
    EXPECT_NE(now.sa_handler, mark_usr1);
    EXPECT_GE(trap.wake_fd(), 0);
    trap.remove();
    sigaction(SIGUSR1, nullptr, &now);
    EXPECT_EQ(now.sa_handler, mark_usr1);
    EXPECT_EQ(trap.wake_fd(), -1);
    trap.remove();  // and once more as the trap goes
  }
  struct sigaction now {};
  sigaction(SIGUSR1, nullptr, &now);
  EXPECT_EQ(now.sa_handler, mark_usr1);
  sigaction(SIGUSR1, &before, nullptr);
}

// A crash writes the reset text to the terminal, and the process still ends by the
// signal, as the shell must see. A pipe stands in for the terminal.
TEST(SignalTrap, CrashWritesTheResetTextThenEndsByTheSignal) {
  for (const bool armed : {true, false}) {
    SCOPED_TRACE(armed);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ends[0]);
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      SignalTrap trap;
      if (!trap.install()) _exit(1);
      if (armed) trap.arm_crash_restore(ends[1], termios{}, "\x1b[0mreset");
      raise(SIGSEGV);
      _exit(2);
    }
    close(ends[1]);
    std::string written;
    char buffer[256];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
      written.append(buffer, static_cast<size_t>(got));
    close(ends[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_EQ(written, armed ? "\x1b[0mreset" : "");
  }
}

}  // namespace
}  // namespace pagetwin
