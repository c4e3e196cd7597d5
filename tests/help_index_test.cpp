/*
 * Checks how the lines of pagetwin.ndx become topic slots and how a topic request is answered from
 * them. Opening fills the slots in p.help and opens pagetwin.hlp from the same directory; show
 * then compares the request with the slots and displays the text at the matching slot's offset, or
 * a not-found message in the same window. The Help objects are temporaries, so what carries over
 * from an open to a later show lives in p.help. Keys have to be scripted before a call that waits
 * for them, and the screen is looked at from the on_wait callback, because the topic window is
 * gone again once show returns.
 */
#include "help/help_index.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>

#include "help/help_pager.h"
#include "run/program.h"
#include "scripted_machine.h"
#include "test_support.h"

namespace pagetwin {
namespace {

using testing_support::in_child;
using testing_support::in_directory;
using testing_support::ScratchDir;
using testing_support::write_file;

using Topics = std::vector<std::pair<std::string, int32_t>>;

// Text of inside row `row` of the full-screen topic window, trailing blanks cut.
std::string topic_row(const VideoMemory& video, int row) {
  // The window's border takes screen row 0 and column 0, so inside row 0 is screen row 1, and its
  // 78 cells start at column 1.
  std::string text = screen_row_text(video, row + 1, 1, 78);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased and the result is empty.
  return text.erase(text.find_last_not_of(' ') + 1);
}

// Gives each test two scratch directories, a scripted machine and a program whose data directory
// is one of the two. Since the working directory is the other one, a test decides by where it
// writes which help files an open finds first.
class HelpIndexTest : public ::testing::Test {
 protected:
  // A null hlp leaves pagetwin.hlp unwritten, which is how the tests get an index without its
  // text; a text already in the directory stays there.
  static void write_help(const ScratchDir& dir, const std::string& ndx, const std::string* hlp) {
    write_file(dir.file("pagetwin.ndx"), ndx);
    if (hlp != nullptr) write_file(dir.file("pagetwin.hlp"), *hlp);
  }
  // Help::open run from the empty current directory, the files in the data directory.
  // clang-format off
  bool load(const std::string& ndx, const std::string& hlp = "*END*\r\n") {
    write_help(data, ndx, &hlp);
    return open_here();
  }
  // Opens whatever files the test has placed so far, without writing any. The result is carried
  // out through a captured variable, as the call runs inside the callback given to in_directory.
  bool open_here() {
    bool result = false;
    in_directory(cwd.path(), [&] { result = Help(p.screen, p.help).open("pagetwin"); });
    return result;
  }
  // The table keeps its full size however few topics were read, so slots with an empty name are
  // unused and are skipped. File order is kept, which lets the tests compare duplicates by
  // position.
  Topics topics() const {
    Topics found;
    for (const HelpTopic& t : p.help.help_topics)
      if (!t.name.empty()) found.emplace_back(t.name, t.offset);
    return found;
  }
  // A topic request with `keys` scripted; the topic window's rows at the first wait.
  std::vector<std::string> ask(std::string_view key, std::initializer_list<uint16_t> keys, bool* result = nullptr) {
    // The keys go in before show runs, because show does not return until its waits have been
    // answered.
    for (uint16_t k : keys) machine.press(k);
    std::vector<std::string> rows;
    machine.on_wait = [&](ScriptedMachine& m) {
      // Later waits are ignored, so the rows are those of the first screen even when more keys
      // follow. If show never waits, the result is empty; callers that take row 0 rely on a wait
      // having happened.
      if (!rows.empty()) return;
      for (int r = 0; r < 23; ++r) rows.push_back(topic_row(m.video(), r));
    };
    const bool r = Help(p.screen, p.help).show(key);
    if (result != nullptr) *result = r;
    // The callback refers to the local rows, so it must not stay installed after this function
    // returns.
    machine.on_wait = nullptr;
    return rows;
  }

  // The order of these four members matters: they are constructed from the top down, and p needs
  // both the machine and the path of data. Destruction runs the other way, so p goes before what
  // it was built on.
  ScratchDir cwd;   // an empty current directory
  ScratchDir data;  // the program's data directory
  ScriptedMachine machine;
  Program p{machine, ProgramConfig{data.path().string()}};
};

// A line with no digits where the number should start gives 0. In "  +120" the blanks and one sign
// are passed over and the digits run up to the CR, giving 120; in "+-3" the second sign is already
// no digit, so the result is 0. Values outside the 32-bit range stop at its nearest end, so
// 2147483648 gives 2147483647.
TEST(ParseOffset, LeadingBlanksOneSignDigitsToTheFirstOther) {
  const std::pair<std::string, int32_t> cases[] = {
      {"120\r\n", 120},          {"  +120\r\n", 120},       {"\t-40\r\n", -40},      {"x12\r\n", 0},
      {"\r\n", 0},               {"", 0},                   {"12ab\r\n", 12},        {"+-3\r\n", 0},
      {"- 3\r\n", 0},            {"0007\r\n", 7},           {"2147483647\r\n", INT32_MAX},
      {"2147483648\r\n", INT32_MAX}, {"99999999999999999999\r\n", INT32_MAX},
      {"-2147483648\r\n", INT32_MIN}, {"-99999999999999999999\r\n", INT32_MIN},
  };
  // clang-format on
  for (const auto& [line, offset] : cases) EXPECT_EQ(parse_offset(line), offset) << line;
}

// A line starting with % opens a topic, and the line after it is used as the offset whatever it
// holds. Lines met where a topic is expected are passed over if they do not start with %, as the "
// 5" after the first topic's offset is.
TEST_F(HelpIndexTest, IndexLinesBecomeTopicSlots) {
  const std::string long_name(22, 'n');  // "%", 22 letters and CR LF: 25 bytes
  // With the % and CR LF this makes 1 + 21 + 2 = 24 bytes, the longest topic line here that still
  // gets a slot; one letter more is dropped.
  const std::string fitting_name(21, 'f');
  const std::pair<std::string, Topics> cases[] = {
      {"%Alpha Topic\r\n10\r\n", {{"%Alpha Topic\r\n", 10}}},
      {"%a\n5\n", {{"%a\n", 5}}},  // line ends kept as read, whatever they are
      {"%a\r\n  +120\r\n", {{"%a\r\n", 120}}},
      {"%a\r\nx12\r\n", {{"%a\r\n", 0}}},
      {"%a\r\n%b\r\n7\r\n", {{"%a\r\n", 0}}},  // the second topic line is the first's offset line
      {"%a\r\n1\r\n%last\r\n", {{"%a\r\n", 1}, {"%last\r\n", 0}}},
      {"%a\r\n1\r\n%last", {{"%a\r\n", 1}, {"%last", 0}}},
      {"\r\nnotes\r\n%a\r\n3\r\n 5\r\n\r\n%b\r\n4\r\n", {{"%a\r\n", 3}, {"%b\r\n", 4}}},
      {"%dup\r\n1\r\n%dup\r\n2\r\n", {{"%dup\r\n", 1}, {"%dup\r\n", 2}}},
      {"", {}},
      {"%" + fitting_name + "\r\n6\r\n", {{"%" + fitting_name + "\r\n", 6}}},
      // Too long for a slot: left out together with its offset line.
      {"%" + long_name + "\r\n5\r\n%b\r\n9\r\n", {{"%b\r\n", 9}}},
      // Longer than one read: the rest of the line is taken as its offset line.
      {"%" + std::string(100, 'x') + "\r\n%b\r\n9\r\n", {{"%b\r\n", 9}}},
  };
  // The cases share one fixture, so each load must also clear what the previous one left; a stale
  // slot would show up in the comparison.
  for (const auto& [ndx, expected] : cases) {
    EXPECT_TRUE(load(ndx)) << ndx;
    EXPECT_EQ(topics(), expected) << ndx;
  }
}

// The index names 256 topics for 255 slots, numbered from 0, so %t254 takes the last slot and
// %t255 finds none. Running out of slots does not make the open fail.
TEST_F(HelpIndexTest, TopicsBeyondTheTableAreIgnored) {
  std::string ndx;
  // Offset 7 goes to the last topic that fits. "first" with its CR LF is 7 bytes, so that offset
  // lands on "last one", which proves the last slot keeps its offset as well as its name.
  for (int i = 0; i < 256; ++i) ndx += "%t" + std::to_string(i) + "\r\n" + (i == 254 ? "7" : "0") + "\r\n";
  ASSERT_TRUE(load(ndx, "first\r\nlast one\r\n*END*\r\n"));
  EXPECT_EQ(topics().size(), 255u);
  EXPECT_EQ(p.help.help_topics[254].name, "%t254\r\n");
  bool result = false;
  EXPECT_EQ(ask("%t254\r\n", {key::esc}, &result)[0], "last one");
  EXPECT_TRUE(result);
  EXPECT_EQ(ask("%t255\r\n", {key::enter}, &result)[0], " Sorry... No info on %t255");
  EXPECT_FALSE(result);
}

TEST_F(HelpIndexTest, OnlyAsMuchOfTheIndexIsReadAsTheSlotsCanUse) {
  // Lines that are no topic pass over the bound: a topic behind them is not reached.
  std::string filler;
  while (filler.size() < static_cast<size_t>(help_index_max_bytes)) filler += "an index line that is not a topic\r\n";
  // The filler alone is at least help_index_max_bytes long, so %late lies past the bound whatever
  // the value of that constant.
  ASSERT_TRUE(load("%first\r\n3\r\n" + filler + "%late\r\n5\r\n"));
  EXPECT_EQ(topics(), (Topics{{"%first\r\n", 3}}));

  // A sparse index of a terabyte in the current directory is answered at once.
  const std::string shown = in_child([&] {
    // SIGALRM ends the process by default, so an open that tried to read through the whole file
    // would be cut off after ten seconds rather than hang the test.
    alarm(10);
    std::FILE* huge = std::fopen(cwd.file("pagetwin.ndx").c_str(), "w");
    // Extending the file sets its size to 2^40 bytes without writing them, and the gap reads back
    // as zero bytes. Where the file system refuses such a size, the test is skipped, not failed.
    if (huge == nullptr || ftruncate(fileno(huge), off_t{1} << 40) != 0) return std::string("skip: no sparse file");
    std::fclose(huge);
    write_file(cwd.file("pagetwin.hlp"), "*END*\r\n");
    const bool opened = open_here();
    std::string names;
    for (const auto& [name, offset] : topics()) names += name.substr(0, 3);
    // The child's findings come back as one string: the result of the open, the number of topics
    // and the start of each name. With no topic found nothing follows the 0.
    return std::string(opened ? "opened" : "failed") + " " + std::to_string(topics().size()) + names;
  });
  if (shown.starts_with("skip: ")) GTEST_SKIP() << shown.substr(6);
  EXPECT_EQ(shown, "opened 0");
}

TEST_F(HelpIndexTest, RequestMustEqualTheTopicLineByteForByte) {
  // "first" and "*END*" with their line ends take 7 bytes each, so the second text starts at
  // offset 14.
  const std::string hlp = "first\r\n*END*\r\nsecond\r\n*END*\r\n";
  ASSERT_TRUE(load("%Dup\r\n0\r\n%Dup\r\n14\r\n%two words\r\n14\r\n", hlp));
  const std::pair<std::string, std::string> cases[] = {
      {"%Dup\r\n", "first"},  // the duplicate nearer the start wins
      {"%two words\r\n", "second"},
      {"%dup\r\n", " Sorry... No info on %dup"},
      {"%Dup", " Sorry... No info on %Dup"},
      {"%Dup\n", " Sorry... No info on %Dup"},
      {"%two  words\r\n", " Sorry... No info on %two  words"},
  };
  for (const auto& [request, row0] : cases) EXPECT_EQ(ask(request, {key::esc})[0], row0) << request;
}

TEST_F(HelpIndexTest, NotFoundMessageWaitsForAKeyInTheTopicWindow) {
  ASSERT_TRUE(load("%known\r\n0\r\n"));
  // A visible cursor away from the corner makes it possible to tell a cursor that was put back
  // from one merely left at a default.
  machine.video().cursor = HardwareCursor{7, 9, true};
  const VideoMemory before = machine.video();
  machine.press(key::f1);
  std::vector<std::string> text, attrs;
  HardwareCursor during;
  machine.on_wait = [&](ScriptedMachine& m) {
    text = screen_text(m.video());
    attrs = screen_attributes(m.video());
    during = m.video().cursor;
  };
  EXPECT_FALSE(Help(p.screen, p.help).show("%general information\r\n"));
  ASSERT_EQ(text.size(), 25u);
  EXPECT_EQ(text[0], "\xC9" + std::string(78, '\xCD') + "\xBB");
  // The message has 21 characters before the request and the request has 20, so 37 blanks fill the
  // 78 cells. The request's CR LF is not shown.
  EXPECT_EQ(text[1], "\xBA Sorry... No info on %general information" + std::string(37, ' ') + "\xBA");
  EXPECT_EQ(text[2], "\xBA" + std::string(78, ' ') + "\xBA");
  EXPECT_EQ(text[3], "\xBA Press any key to continue..." + std::string(49, ' ') + "\xBA");
  EXPECT_EQ(text[24], "\xC8" + std::string(78, '\xCD') + "\xBC");
  // Each cell is two hex digits, so a row of 80 cells in attribute 0x17 reads as "17" eighty
  // times, border included.
  for (const std::string& row : attrs) {
    std::string all_17;
    for (int c = 0; c < 80; ++c) all_17 += "17";
    EXPECT_EQ(row, all_17);
  }
  EXPECT_FALSE(during.shown);
  EXPECT_EQ(machine.keys_left(), 0u);
  EXPECT_EQ(machine.video().cells, before.cells);
  EXPECT_EQ(machine.video().cursor, before.cursor);
  EXPECT_EQ(p.screen.kit.open_windows(), 0u);
}

TEST_F(HelpIndexTest, LongRequestIsCutAtTheWindowsRightEdgeInTheNotFoundMessage) {
  ASSERT_TRUE(load("%known\r\n0\r\n"));
  std::string name;
  for (int i = 0; i < 7; ++i) name += "abcdefghij";
  // The lead-in is 21 characters, the % one more and the name 70. The window shows 78 of these 92,
  // so the last 14 letters of the name are lost.
  const std::string said = " Sorry... No info on %" + name;  // 92 characters
  machine.press(key::enter);
  std::vector<std::string> text;
  machine.on_wait = [&](ScriptedMachine& m) { text = screen_text(m.video()); };
  EXPECT_FALSE(Help(p.screen, p.help).show("%" + name + "\r\n"));
  ASSERT_EQ(text.size(), 25u);
  // Wrap is off: the rest of the request is dropped at the edge, not carried to the
  // next row, and the border beside it stays whole.
  EXPECT_EQ(text[1], "\xBA" + said.substr(0, 78) + "\xBA");
  EXPECT_EQ(text[2], "\xBA" + std::string(78, ' ') + "\xBA");
  EXPECT_EQ(text[3], "\xBA Press any key to continue..." + std::string(49, ' ') + "\xBA");
}

// An index of no bytes counts as found, unlike a missing one: the open succeeds without a message,
// and later requests simply match no slot.
TEST_F(HelpIndexTest, EmptyIndexStillOpensTheTextAndFindsNothing) {
  EXPECT_TRUE(load(""));
  EXPECT_TRUE(p.help.help_text.is_open());
  EXPECT_EQ(ask("%anything\r\n", {key::enter})[0], " Sorry... No info on %anything");
}

TEST_F(HelpIndexTest, MissingIndexIsReportedOnStandardOutputAndWaits) {
  // Starting at column 10 shows both halves of the screen output: the message begins there, while
  // the prompt must return to column 0 of row 4.
  machine.video().cursor = HardwareCursor{3, 10, false};
  machine.press(key::space);
  EXPECT_FALSE(open_here());
  EXPECT_EQ(machine.standard_output(), "Can't find index file\nPress any key to continue...");
  EXPECT_EQ(machine.keys_left(), 0u);
  // Written at the hardware cursor, the line feed as CR LF.
  EXPECT_EQ(screen_row_text(machine.video(), 3, 10, 21), "Can't find index file");
  EXPECT_EQ(screen_row_text(machine.video(), 4, 0, 28), "Press any key to continue...");
  EXPECT_TRUE(topics().empty());
  // The failed open still leaves the help able to put up its window, so a request gets the
  // not-found message and waits for a key.
  EXPECT_EQ(ask("%general information\r\n", {key::enter})[0], " Sorry... No info on %general information");
}

// The program built here is given no data directory, so a miss in the current directory must end
// in the same message.
TEST_F(HelpIndexTest, MissingIndexWithoutDataDirectory) {
  Program plain(machine);
  machine.press(key::esc);
  bool result = true;
  in_directory(cwd.path(), [&] { result = Help(plain.screen, plain.help).open("pagetwin"); });
  EXPECT_FALSE(result);
  EXPECT_EQ(machine.standard_output(), "Can't find index file\nPress any key to continue...");
}

TEST_F(HelpIndexTest, CurrentDirectoryComesFirstAndTheTextComesFromTheIndexDirectory) {
  const std::string data_text = "from data\r\n*END*\r\n", here_text = "from here\r\n*END*\r\n";
  write_help(data, "%t\r\n0\r\n%data only\r\n0\r\n", &data_text);

  // Only the data directory has help files.
  EXPECT_TRUE(open_here());
  EXPECT_EQ(ask("%t\r\n", {key::esc})[0], "from data");

  // The current directory has both: its own are used, the data directory's not at all.
  write_help(cwd, "%t\r\n0\r\n", &here_text);
  EXPECT_TRUE(open_here());
  // The missing "%data only" shows that the two indexes are not merged.
  EXPECT_EQ(topics(), (Topics{{"%t\r\n", 0}}));
  EXPECT_EQ(ask("%t\r\n", {key::esc})[0], "from here");

  // An index here without its text: the data directory's text is not taken instead.
  std::filesystem::remove(cwd.file("pagetwin.hlp"));
  EXPECT_FALSE(open_here());
  EXPECT_TRUE(machine.standard_output().empty());
  // The index in the current directory does list %t, so this miss comes from the help text not
  // being open, not from the lookup.
  EXPECT_EQ(ask("%t\r\n", {key::esc})[0], " Sorry... No info on %t");
}

TEST_F(HelpIndexTest, MissingHelpTextGivesNoMessageAndTopicsAreNotFound) {
  write_help(data, "%t\r\n0\r\n", nullptr);
  EXPECT_FALSE(open_here());
  EXPECT_TRUE(machine.standard_output().empty());
  EXPECT_EQ(topics(), (Topics{{"%t\r\n", 0}}));  // the index was read
  bool result = true;
  EXPECT_EQ(ask("%t\r\n", {key::enter}, &result)[0], " Sorry... No info on %t");
  EXPECT_FALSE(result);
  EXPECT_EQ(p.screen.kit.open_windows(), 0u);
}

TEST_F(HelpIndexTest, EveryOpenRereadsTheFilesButAllocatesOnce) {
  ASSERT_TRUE(load("%old\r\n0\r\n", "old text\r\n*END*\r\n"));
  // The addresses are kept to compare after the second load: the same address and size mean that
  // the tables were refilled in place.
  const HelpTopic* slots = p.help.help_topics.data();
  const std::string* lines = p.help.help_lines.data();
  ASSERT_TRUE(load("%new\r\n0\r\n", "new text\r\n*END*\r\n"));
  EXPECT_EQ(p.help.help_topics.data(), slots);
  EXPECT_EQ(p.help.help_lines.data(), lines);
  EXPECT_EQ(p.help.help_topics.size(), 255u);
  EXPECT_EQ(p.help.help_lines.size(), 25u);
  EXPECT_EQ(topics(), (Topics{{"%new\r\n", 0}}));
  EXPECT_EQ(ask("%new\r\n", {key::esc})[0], "new text");
  EXPECT_EQ(ask("%old\r\n", {key::esc})[0], " Sorry... No info on %old");
}

TEST_F(HelpIndexTest, FailedPrepareLeavesTheHelpNotReady) {
  write_help(data, "%t\r\n0\r\n", nullptr);
  // A count of 0 makes the next prepare fail, and -1 further down lets it succeed again.
  machine.faults.help_prepares = 0;
  EXPECT_FALSE(open_here());
  EXPECT_FALSE(p.help.help_ready);
  EXPECT_FALSE(Help(p.screen, p.help).load("pagetwin"));  // a load while not ready: nothing, no message
  EXPECT_TRUE(machine.standard_output().empty());
  const VideoMemory before = machine.video();
  machine.press(key::enter);
  EXPECT_FALSE(Help(p.screen, p.help).show("%t\r\n"));
  EXPECT_EQ(machine.keys_left(), 1u);  // no key was waited for
  EXPECT_EQ(machine.video().cells, before.cells);
  EXPECT_EQ(p.screen.kit.open_windows(), 0u);

  machine.faults.help_prepares = -1;
  // The earlier failure is not final: a later prepare can still make the help ready.
  EXPECT_TRUE(Help(p.screen, p.help).prepare());
  EXPECT_TRUE(p.help.help_ready);
}

// The topic exists and its text is open, so the false result comes from the window alone. The key
// left over shows that nothing waited behind a window that never appeared.
TEST_F(HelpIndexTest, TopicWindowThatCannotOpenShowsNothing) {
  ASSERT_TRUE(load("%t\r\n0\r\n", "text\r\n*END*\r\n"));
  machine.faults.window_opens = 0;
  machine.press(key::enter);
  EXPECT_FALSE(Help(p.screen, p.help).show("%t\r\n"));
  EXPECT_EQ(machine.keys_left(), 1u);
}

TEST_F(HelpIndexTest, TopicHidesTheCursorAndPutsItBack) {
  ASSERT_TRUE(load("%t\r\n0\r\n", "text\r\n*END*\r\n"));
  // A window with a visible cursor lies beneath the topic, so the test can check that show gives
  // back both the cursor and the place on top.
  WindowHandle under = p.screen.kit.wn_open(WindowStyle::bordered, 5, 5, 20, 5, 0x70, 0x17);
  p.screen.kit.wn_sync(under, true);
  p.screen.kit.wn_locate(under, 2, 3);
  const HardwareCursor before = machine.video().cursor;
  ASSERT_TRUE(before.shown);
  std::vector<HardwareCursor> during;
  machine.on_wait = [&](ScriptedMachine& m) { during.push_back(m.video().cursor); };
  machine.press(key::esc);
  EXPECT_TRUE(Help(p.screen, p.help).show("%t\r\n"));
  ASSERT_EQ(during.size(), 1u);
  EXPECT_FALSE(during[0].shown);
  EXPECT_EQ(p.help.help_cursor.row, before.row);
  EXPECT_EQ(p.help.help_cursor.col, before.col);
  EXPECT_EQ(machine.video().cursor, before);
  EXPECT_EQ(p.screen.kit.topmost(), under);
}

}  // namespace
}  // namespace pagetwin
