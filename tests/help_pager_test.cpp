/*
 * Tests how help text is cut into screens and how keys move between them. help_read_page fills
 * p.help.help_lines from an offset and reports whether a screen or the topic ended; show puts such
 * a page in the topic window with a prompt and waits. Tests of the reader call it directly, while
 * the others script the keys and compare a Shot of the window taken at each wait. The files have
 * to be loaded first, because both ways read from the open help text in p.help.
 */
#include "help/help_pager.h"

#include <gtest/gtest.h>

#include "help/help_index.h"
#include "run/program.h"
#include "scripted_machine.h"
#include "test_support.h"

namespace pagetwin {
namespace {

using testing_support::in_directory;
using testing_support::ScratchDir;
using testing_support::write_file;

// The topic window while the pager waits for a key.
struct Shot {
  std::vector<std::string> rows;  // inside rows 0 to 22, trailing blanks cut
  uint8_t text_attr = 0;
  uint8_t prompt_attr = 0;
  uint16_t window_attr = 0;  // the window record's attribute during the wait
  // Comparing member by member lets a whole session be checked as one vector, attributes included.
  bool operator==(const Shot&) const = default;
};

// Padding to 22 puts the prompt on inside row 22, the last of the 23. More than 22 lines would be
// cut without notice, so callers must keep within that.
std::vector<std::string> lines_then_prompt(std::vector<std::string> lines, std::string_view prompt) {
  lines.resize(22);
  lines.emplace_back(prompt);
  return lines;
}

// Both ends are included: numbered("L", 1, 22) gives L1 to L22.
std::vector<std::string> numbered(const std::string& stem, int from, int to) {
  std::vector<std::string> lines;
  for (int i = from; i <= to; ++i) lines.push_back(stem + std::to_string(i));
  return lines;
}

std::string as_help_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Each load writes a fresh pair of files into the data directory and opens them from an empty one,
// so one test can page through several texts in turn.
class HelpPagerTest : public ::testing::Test {
 protected:
  // Writes the help text, loads it with an index naming one topic "%t" at `offset`.
  void load(const std::string& hlp, int32_t offset = 0) {
    write_file(data.file("pagetwin.hlp"), hlp);
    write_file(data.file("pagetwin.ndx"), "%t\r\n" + std::to_string(offset) + "\r\n");
    bool result = false;
    in_directory(cwd.path(), [&] { result = Help(p.screen, p.help).open("pagetwin"); });
    // A fatal assertion leaves only the function it stands in, and that function must return void;
    // this is why load returns nothing and why a failure here does not by itself stop the calling
    // test.
    ASSERT_TRUE(result);
  }
  // Shows the topic with `keys` scripted; the window at every key wait.
  std::vector<Shot> page(const std::string& hlp, std::initializer_list<uint16_t> keys, int32_t offset = 0) {
    load(hlp, offset);
    for (uint16_t k : keys) machine.press(k);
    std::vector<Shot> shots;
    machine.on_wait = [&](ScriptedMachine& m) {
      Shot shot;
      for (int r = 0; r < 23; ++r) {
        std::string text = screen_row_text(m.video(), r + 1, 1, 78);
        shot.rows.push_back(text.erase(text.find_last_not_of(' ') + 1));
      }
      shot.text_attr = m.video().at(1, 1).attr;
      shot.prompt_attr = m.video().at(23, 2).attr;
      // The record is read during the wait, while the window is open; after show has returned
      // there is no topic window to ask.
      shot.window_attr = p.help.help_window->window_attr;
      shots.push_back(shot);
    };
    EXPECT_TRUE(Help(p.screen, p.help).show("%t\r\n"));
    machine.on_wait = nullptr;
    EXPECT_EQ(machine.keys_left(), 0u) << "the topic ended before its last key";
    EXPECT_EQ(p.screen.kit.open_windows(), 0u);
    return shots;
  }
  // The prompt's cells are 0x1F, yet the window record must hold 23, which is 0x17, so the
  // prompt's attribute may not remain in the record.
  static Shot shot_of(std::vector<std::string> lines, std::string_view prompt) {
    return Shot{lines_then_prompt(std::move(lines), prompt), 0x17, 0x1F, 23};
  }

  ScratchDir cwd;
  ScratchDir data;
  ScriptedMachine machine;
  Program p{machine, ProgramConfig{data.path().string()}};
};

// Exactly one of the two end flags is set in each case: screen_end after .cp or a full screen,
// topic_end after *END*, at the end of the file or for an offset outside it.
TEST_F(HelpPagerTest, ReadPageTakesOneScreenAndStopsPastItsMarker) {
  struct Case {
    std::string name;
    std::string hlp;
    int32_t offset;
    std::vector<std::string> lines;
    int screen_end, topic_end;
    // The marker counts as read: in the first case "a" and "b" take 3 bytes each and ".cp" 5, so
    // the next screen starts at 11.
    long position;  // of the help text afterwards; -1: not checked
  };
  // These lengths lie around the 79 bytes taken in one read. 77 characters and CR LF just fit;
  // with 78 the LF is left over and becomes an empty line of its own; 160 come out as 79, 79 and
  // 2.
  const std::string x78(78, 'x'), x77(77, 'x'), x79(79, 'x');
  // Nine lines of 4 bytes and thirteen of 5 make 101 bytes. A marker after them moves the position
  // to 106, while a 23rd line must leave it at 101, so that the next screen begins with that line.
  const std::string twenty_two = as_help_lines(numbered("L", 1, 22));
  const Case cases[] = {
      {"screen break", "a\r\nb\r\n.cp\r\nc\r\n", 0, {"a", "b"}, 1, 0, 11},
      {"topic end", "a\r\n*END*\r\nb\r\n", 0, {"a"}, 0, 1, 10},
      {"marker first", ".cp\r\nb\r\n", 0, {}, 1, 0, 5},
      {"from the middle", "skip\r\n*END*\r\nx\r\n*END*\r\n", 13, {"x"}, 0, 1, 23},
      {"near-markers are text",
       ".cp \r\n .cp\r\n.CP\r\n*end*\r\n.cp\n*END*\n*END* \r\n*END*\r\n",
       0,
       {".cp ", " .cp", ".CP", "*end*", ".cp", "*END*", "*END* "},
       0,
       1,
       -1},
      {"marker without line end at the end of the file", "a\r\n*END*", 0, {"a", "*END*"}, 0, 1, -1},
      {"CR inside a line", "ab\rcd\r\n\r\n*END*\r\n", 0, {"abcd", ""}, 0, 1, -1},
      {"other control bytes stay", "a\tb\x01\x1A\r\n*END*\r\n", 0, {"a\tb\x01\x1A"}, 0, 1, -1},
      {"77 characters", x77 + "\r\n*END*\r\n", 0, {x77}, 0, 1, -1},
      {"78 characters", x78 + "\r\n*END*\r\n", 0, {x78, ""}, 0, 1, -1},
      {"79-byte pieces", std::string(160, 'x') + "\r\n*END*\r\n", 0, {x79, x79, "xx"}, 0, 1, -1},
      {"end of file before a marker", "a\r\nb", 0, {"a", "b"}, 0, 1, 4},
      {"22 lines and a marker", twenty_two + ".cp\r\nnext\r\n", 0, numbered("L", 1, 22), 1, 0,
       static_cast<long>(twenty_two.size() + 5)},
      {"23 lines: the screen ends before the 23rd", twenty_two + "L23\r\n*END*\r\n", 0, numbered("L", 1, 22), 1, 0,
       static_cast<long>(twenty_two.size())},
      {"offset past the end", "a\r\n*END*\r\n", 500, {}, 0, 1, -1},
      {"negative offset", "a\r\n*END*\r\n", -3, {}, 0, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.hlp);
    const int count = help_read_page(p.help, c.offset);
    // This has to be fatal, because count bounds the range taken from help_lines next.
    ASSERT_EQ(count, static_cast<int>(c.lines.size()));
    EXPECT_EQ(std::vector<std::string>(p.help.help_lines.begin(), p.help.help_lines.begin() + count), c.lines);
    EXPECT_EQ(p.help.screen_end, c.screen_end);
    EXPECT_EQ(p.help.topic_end, c.topic_end);
    if (c.position >= 0) {
      EXPECT_EQ(p.help.help_text.tell(), c.position);
    }
  }
}

// Even PgUp ends a topic of one screen, as there is no earlier screen to go to.
TEST_F(HelpPagerTest, OneScreenShowsTheLastPromptAndAnyKeyEndsIt) {
  for (uint16_t k : {key::space, key::pgup, key::enter, key::f1, key::down}) {
    const auto shots = page("First line\r\n  Second\r\n*END*\r\n", {k});
    EXPECT_EQ(shots, (std::vector<Shot>{shot_of({"First line", "  Second"}, last_screen_prompt)})) << k;
  }
}

TEST_F(HelpPagerTest, TwoScreensPageForwardAndBack) {
  const std::string hlp = "A1\r\nA2\r\nA3\r\n.cp\r\nB1\r\n*END*\r\n";
  const Shot a = shot_of({"A1", "A2", "A3"}, next_screen_prompt), b = shot_of({"B1"}, last_screen_prompt);
  // Any key but Esc and PgUp pages forward; PgUp goes back, and on the first screen ends.
  EXPECT_EQ(page(hlp, {key::space, key::pgup, key::pgdn, key::pgup, key::pgup}), (std::vector<Shot>{a, b, a, b, a}));
  EXPECT_EQ(page(hlp, {0x1E61, key::enter}), (std::vector<Shot>{a, b}));  // forward from the last screen ends it
  EXPECT_EQ(page(hlp, {key::esc}), (std::vector<Shot>{a}));
  EXPECT_EQ(page(hlp, {key::right, key::esc}), (std::vector<Shot>{a, b}));
}

// A marker with no lines before it still makes a screen: it is shown blank with its prompt and
// waits for a key like any other.
TEST_F(HelpPagerTest, EmptyScreensFromMarkers) {
  EXPECT_EQ(page(".cp\r\nX\r\n*END*\r\n", {key::space, key::space}),
            (std::vector<Shot>{shot_of({}, next_screen_prompt), shot_of({"X"}, last_screen_prompt)}));
  EXPECT_EQ(page("A\r\n.cp\r\n*END*\r\n", {key::space, key::space}),
            (std::vector<Shot>{shot_of({"A"}, next_screen_prompt), shot_of({}, last_screen_prompt)}));
}

TEST_F(HelpPagerTest, FullScreensAndLongerOnes) {
  const auto l22 = numbered("L", 1, 22);
  // With *END* straight after the 22nd line the full screen is already the last one; no empty
  // screen may follow it.
  EXPECT_EQ(page(as_help_lines(l22) + "*END*\r\n", {key::space}),
            (std::vector<Shot>{shot_of(l22, last_screen_prompt)}));
  // A 23rd line goes on the next screen, and PgUp comes back to the full one.
  const Shot full = shot_of(l22, next_screen_prompt), rest = shot_of({"L23", "L24"}, last_screen_prompt);
  EXPECT_EQ(page(as_help_lines(numbered("L", 1, 24)) + "*END*\r\n", {key::space, key::pgup, key::esc}),
            (std::vector<Shot>{full, rest, full}));
}

TEST_F(HelpPagerTest, LongLinesAreCutAtTheWindowEdge) {
  const std::string x78(78, 'x');
  // The 90 letters are read as 79 and 11, so they take two rows. The 79th letter has no cell to go
  // in and is lost, not wrapped.
  const auto shots = page(x78 + "\r\n" + std::string(90, 'y') + "\r\n*END*\r\n", {key::esc});
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].rows[0], x78);
  EXPECT_EQ(shots[0].rows[1], "");                    // the 78-character line's own line feed
  EXPECT_EQ(shots[0].rows[2], std::string(78, 'y'));  // 79 bytes read, 78 shown
  EXPECT_EQ(shots[0].rows[3], std::string(11, 'y'));
}

// The B has neither a line end nor a marker after it, yet it must be shown and must carry the
// last-screen prompt.
TEST_F(HelpPagerTest, FileEndingBeforeAMarkerEndsTheTopic) {
  EXPECT_EQ(page("A\r\n.cp\r\nB", {key::space, key::space}),
            (std::vector<Shot>{shot_of({"A"}, next_screen_prompt), shot_of({"B"}, last_screen_prompt)}));
}

TEST_F(HelpPagerTest, OffsetsOutsideTheFileShowAnEmptyLastScreen) {
  // The text is 10 bytes long, so 30 is already past its end. The smallest value is written as a
  // subtraction because 2147483648 does not fit an int before the minus is applied.
  for (int32_t offset : {-1, -2147483647 - 1, 30, 2147483647})
    EXPECT_EQ(page("A\r\n*END*\r\n", {key::space}, offset), (std::vector<Shot>{shot_of({}, last_screen_prompt)}))
        << offset;
}

TEST_F(HelpPagerTest, ManyScreensPageAllTheWayForwardAndBack) {
  constexpr int screens = 300;  // more than the 255 places a fixed history would hold
  std::string hlp;
  for (int i = 0; i < screens; ++i)
    hlp += "S" + std::to_string(i) + "\r\n" + (i + 1 < screens ? ".cp\r\n" : "*END*\r\n");
  load(hlp);
  for (int i = 0; i + 1 < screens; ++i) machine.press(key::space);
  for (int i = 0; i + 1 < screens; ++i) machine.press(key::pgup);
  // 299 Spaces reach the last screen and 299 PgUps return to the first, so this one more PgUp is
  // what ends the topic.
  machine.press(key::pgup);
  std::vector<std::string> seen;
  machine.on_wait = [&](ScriptedMachine& m) { seen.push_back(screen_row_text(m.video(), 1, 1, 4)); };
  EXPECT_TRUE(Help(p.screen, p.help).show("%t\r\n"));
  // 300 screens going forward and 299 coming back make 599 waits, as the last screen is seen once.
  ASSERT_EQ(seen.size(), 2u * screens - 1);
  for (int i = 0; i < screens; ++i) {
    std::string expected = "S" + std::to_string(i);
    // Four cells were read from the screen, so a short name such as S7 needs two blanks to compare
    // equal.
    expected.resize(4, ' ');
    EXPECT_EQ(seen[i], expected);
    // The way back mirrors the way there: S0 is at 0 and 598, S1 at 1 and 597, and S299 is its own
    // mirror at 299.
    EXPECT_EQ(seen[2 * screens - 2 - i], expected);
  }
  EXPECT_EQ(machine.keys_left(), 0u);
}

}  // namespace
}  // namespace pagetwin
