#include "screen/keyboard.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "run/program.h"
#include "scripted_machine.h"
#include "test_support.h"

namespace pagetwin {
namespace {

using testing_support::in_directory;
using testing_support::ScratchDir;
using testing_support::write_file;

class KeyboardTest : public ::testing::Test {
 protected:
  // Help files without topics, so that F1 opens a help menu that Esc leaves at once.
  void with_empty_help(const std::function<void()>& body) {
    // The body runs inside the scratch directory, so the two empty files are found there by their
    // bare names.
    ScratchDir dir;
    write_file(dir.file("pagetwin.ndx"), "");
    write_file(dir.file("pagetwin.hlp"), "");
    in_directory(dir.path(), body);
  }

  // Members are initialized in declaration order, so the machine must stand before the program
  // built on it.
  ScriptedMachine machine;
  Program p{machine};
};

// 3 seconds x 18 = 54 ticks; the pause of zero then leaves the count at 54.
TEST_F(KeyboardTest, PauseRunsForEighteenTickChangesASecond) {
  pause_seconds(p.screen, 3);
  EXPECT_EQ(machine.now(), 54u);
  pause_seconds(p.screen, 0);
  EXPECT_EQ(machine.now(), 54u);
}

TEST_F(KeyboardTest, PauseOfZeroLeavesATypedKeyWaiting) {
  machine.press('a');
  pause_seconds(p.screen, 0);
  EXPECT_EQ(machine.keys_left(), 1u);
}

// 0x019B has the low byte 0x9B, and 0x9B & 0x7F = 0x1B, which is Esc. The key is due at tick 10 of
// the 90 that five seconds would take.
TEST_F(KeyboardTest, PauseEndsEarlyOnEscAndOnKeysWhoseLowSevenBitsAreEsc) {
  for (uint16_t esc : {key::esc, static_cast<uint16_t>(0x019B)}) {
    ScriptedMachine m;
    Program q(m);
    m.press(esc, 10);
    pause_seconds(q.screen, 5);
    EXPECT_EQ(m.now(), 10u) << std::hex << esc;
  }
}

// Logs the keyboard and timer calls in order: 'w' key waiting, 'k' key taken, 't' tick read.
class CallLogMachine : public ScriptedMachine {
 public:
  // Each override logs before it forwards, so the log keeps the order in which the calls were
  // made.
  bool key_waiting() override {
    log += 'w';
    return ScriptedMachine::key_waiting();
  }
  uint16_t take_key() override {
    log += 'k';
    return ScriptedMachine::take_key();
  }
  uint16_t tick_word() override {
    log += 't';
    return ScriptedMachine::tick_word();
  }
  std::string log;
};

TEST(PauseKeys, OtherKeysAreDroppedOneAPassAndThePauseRunsOn) {
  CallLogMachine m;
  Program p(m);
  m.press_all({'a', 'b', 'c'}, 5);
  pause_seconds(p.screen, 1);
  EXPECT_EQ(m.now(), 18u);
  EXPECT_EQ(m.keys_left(), 0u);
  // Each key is taken in a pass of its own: the tick word is read between two takes.
  EXPECT_EQ(std::count(m.log.begin(), m.log.end(), 'k'), 3);
  // With the 'w' calls left out, two keys taken in one pass would stand side by side as "kk".
  std::string takes_and_ticks;
  for (char call : m.log)
    if (call != 'w') takes_and_ticks += call;
  EXPECT_EQ(takes_and_ticks.find("kk"), std::string::npos) << m.log;
}

TEST(PauseKeys, SecondsWhoseTickCountOverflowsSixteenBitsReturnAtOnce) {
  // 1820 x 18 = 32760 still fits; 1821 x 18 = 32778 and 2000 x 18 = 36000 are
  // negative as signed 16-bit counts, so those pauses end before their first pass.
  for (int seconds : {1821, 2000}) {
    CallLogMachine m;
    Program p(m);
    m.press('a');
    pause_seconds(p.screen, seconds);
    EXPECT_EQ(m.now(), 0u) << seconds;
    EXPECT_EQ(m.keys_left(), 1u) << seconds;
    // Tick reads may appear in the log; a 'w' or 'k' would mean that a pass had run.
    EXPECT_EQ(m.log.find_first_of("wk"), std::string::npos) << seconds << ": " << m.log;
  }
  CallLogMachine m;
  Program p(m);
  pause_seconds(p.screen, 1820);
  EXPECT_EQ(m.now(), 32760u);
}

TEST_F(KeyboardTest, KeyTypedBeforeThePauseIsTakenInItsFirstPass) {
  machine.press(key::esc);
  pause_seconds(p.screen, 8);
  EXPECT_EQ(machine.now(), 0u);
}

// Both keys are due at tick 7: the pause takes F1, the help menu takes Esc, and the pause ends
// there instead of at tick 36.
TEST_F(KeyboardTest, F1RunsTheHelpMenuAndEndsThePause) {
  machine.press(key::f1, 7);
  machine.press(key::esc, 7);  // leaves the help menu
  with_empty_help([&] { pause_seconds(p.screen, 2); });
  EXPECT_EQ(machine.now(), 7u);
  EXPECT_EQ(machine.keys_left(), 0u);
}

// 0x2E83 counts as Ctrl-C too, since 0x83 & 0x7F = 3.
TEST_F(KeyboardTest, CtrlCBlanksTheScreenAndEndsWithStatusZero) {
  for (uint16_t ctrl_c : {key::ctrl_c, static_cast<uint16_t>(0x2E83)}) {
    ScriptedMachine m;
    Program q(m);
    m.video().at(3, 3) = Cell{'X', 0x1F};
    m.video().cursor = HardwareCursor{10, 10, false};
    m.press(ctrl_c, 4);
    try {
      pause_seconds(q.screen, 2);
      ADD_FAILURE() << "Ctrl-C did not end the program";
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.status, 0);
    }
    EXPECT_EQ(m.video().at(3, 3), (Cell{' ', 0x07}));
    EXPECT_EQ(m.video().cursor.row, 0);
    EXPECT_EQ(m.video().cursor.col, 0);
  }
}

// Ten changes from 65530 pass the 16-bit tick word's step from 65535 to 0 and end at 65540, where
// the word reads 4.
TEST_F(KeyboardTest, TickWrapCountsAsOneChange) {
  machine.set_now(65530);
  pause_ticks(p.screen, 10);
  EXPECT_EQ(machine.now(), 65540u);
}

// The pause the print windows wait in between questions to the server: only Esc
// ends it early; F1 and other keys are dropped without running the help.
TEST_F(KeyboardTest, PauseUntilEscapeEndsOnEscAloneAndCountsTheTicks) {
  struct Case {
    const char* name;
    uint16_t key;  // 0: none
    bool escaped;
    int waited;  // the changes counted: the key is taken before the change it came with
    uint32_t clock;
  };
  const Case cases[] = {
      {"no key", 0, false, 9, 9},
      {"Esc at tick 5", key::esc, true, 4, 5},
      {"Esc with its top bit at tick 5", 0x019B, true, 4, 5},
      {"F1 at tick 5", key::f1, false, 9, 9},
      {"a letter at tick 5", 'x', false, 9, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMachine m;
    Program q(m);
    int helped = 0;
    q.screen.help = [&helped] { ++helped; };
    if (c.key != 0) m.press(c.key, 5);
    int waited = -1;
    EXPECT_EQ(pause_ticks_until_escape(q.screen, 9, &waited), c.escaped);
    EXPECT_EQ(waited, c.waited);
    EXPECT_EQ(m.now(), c.clock);
    EXPECT_EQ(helped, 0);
    EXPECT_EQ(m.keys_left(), 0u);
  }
}

// The 'x' makes the poll return false but is still consumed.
TEST_F(KeyboardTest, PollAbortKeyTakesOnlyTheFirstOfTwoKeys) {
  EXPECT_FALSE(poll_abort_key(p.screen));
  machine.press_all({key::esc, 'x'});
  EXPECT_TRUE(poll_abort_key(p.screen));
  EXPECT_EQ(machine.keys_left(), 1u);
  EXPECT_FALSE(poll_abort_key(p.screen));
  EXPECT_EQ(machine.keys_left(), 0u);
  machine.press(key::ctrl_c);
  EXPECT_THROW(poll_abort_key(p.screen), ProgramExit);
}

// The first poll must consume 'x' for F1 to be next; the Esc is there for the help menu.
TEST_F(KeyboardTest, PollHelpKeyReactsToF1Only) {
  machine.press_all({'x', key::f1, key::esc});
  EXPECT_FALSE(poll_help_key(p.screen));
  with_empty_help([&] { EXPECT_TRUE(poll_help_key(p.screen)); });
}

// Unlike in a pause, Ctrl-C and F1 have no effect of their own here. The ticks run on between
// rounds, so each key is due relative to now(), and four waits ring four bells.
TEST_F(KeyboardTest, WaitKeyBeepsAndReturnsAnyKeyUnchanged) {
  for (uint16_t k : {key::esc, key::ctrl_c, key::f1, static_cast<uint16_t>('q')}) {
    machine.press(k, machine.now() + 3);
    EXPECT_EQ(wait_key(p.screen), k);
  }
  EXPECT_EQ(machine.bells(), 4);
}

}  // namespace
}  // namespace pagetwin
