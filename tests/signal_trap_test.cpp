#include "platform/signal_trap.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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
    EXPECT_FALSE(wake_fd_readable(trap));
    raise(sig);
    EXPECT_TRUE(wake_fd_readable(trap));
    trap.drain_wake();
    EXPECT_FALSE(wake_fd_readable(trap));
    EXPECT_EQ(trap.exit_signal(), sig);
    EXPECT_EQ(trap.take_exit_signal(), sig);
    EXPECT_EQ(trap.exit_signal(), 0);
    EXPECT_EQ(trap.take_exit_signal(), 0);
  }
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

void mark_usr1(int) {}

TEST(SignalTrap, RemovingGivesBackTheActionsItReplacedAndIsIdempotent) {
  struct sigaction own {}, before {};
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
