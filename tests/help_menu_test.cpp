/*
 * Drives the quick-help menu with scripted keys and checks what stands on top at each key wait.
 * The menu opens the help files, highlights one of four choices, hands the chosen topic to the
 * pager and comes back to the same choice until Esc leaves it. The tests reduce every wait to a
 * short string, so a whole session can be compared as one list. Derived fixtures change the data
 * directory or the display and reuse the same steps.
 */
#include "help/help_menu.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "run/program.h"
#include "scripted_machine.h"
#include "test_support.h"

namespace pagetwin {
namespace {

using testing_support::in_directory;
using testing_support::ScratchDir;

// Two screens of "general information", one of testing and printing; no splitting topic.
const std::filesystem::path fixture_dir = std::filesystem::path(__FILE__).parent_path() / "fixtures" / "help";

// The menu window: outer corner (2, 2), inside from (3, 3).
constexpr int inside_top = 3, inside_left = 3;

// Builds a program over the fixture help files and fills the screen with letters first, so
// anything the help fails to restore is visible. The protected constructor's defaults give the
// colour case; derived fixtures pass their own values.
class HelpMenuTest : public ::testing::Test {
 protected:
  explicit HelpMenuTest(std::string data_dir = fixture_dir.string(), int display = display_colour)
      : machine(display), p(machine, ProgramConfig{std::move(data_dir)}) {
    // A recognisable screen beneath the help.
    for (int r = 0; r < VideoMemory::rows; ++r)
      for (int c = 0; c < VideoMemory::cols; ++c)
        machine.video().at(r, c) = Cell{static_cast<uint8_t>('a' + c % 26), 0x1F};
    machine.video().cursor = HardwareCursor{20, 40, false};
  }

  // What stands on top at a key wait: the menu with its highlighted choice, a help
  // topic with its first row, or the standard-output prompt with no window open.
  std::string describe(const VideoMemory& v) const {
    // This has to come first, since the checks below look into the topmost window and the
    // standard-output prompt has none.
    if (p.screen.kit.open_windows() == 0) return "no window";
    if (p.screen.kit.topmost() == p.screen.menu.menu_window) {
      std::string bar;
      // The four choices are inside rows 4 to 7, which are screen rows 7 to 10, and their 21-cell
      // bar starts at inside column 5. A row counts as chosen when its first bar cell has the
      // highlight attribute, so two lit rows would run together in the result and fail the
      // comparison.
      for (int r = 4; r <= 7; ++r)
        if (v.at(inside_top + r, inside_left + 5).attr == highlight)
          bar += screen_row_text(v, inside_top + r, inside_left + 5, 21);
      return "menu|" + bar.erase(bar.find_last_not_of(' ') + 1);
    }
    std::string row = screen_row_text(v, 1, 1, 78);
    return "topic|" + row.erase(row.find_last_not_of(' ') + 1);
  }
  // Runs the help menu with `keys` from an empty current directory; what was on top at each wait.
  std::vector<std::string> run(std::initializer_list<uint16_t> keys) {
    for (uint16_t k : keys) machine.press(k);
    std::vector<std::string> seen;
    machine.on_wait = [&](ScriptedMachine& m) { seen.push_back(describe(m.video())); };
    // The call returns only when the menu is left, so the keys have to end with the one that
    // leaves it. Each key answers one wait, so the list of what was seen has as many entries as
    // there are keys.
    in_directory(cwd.path(), [&] { help_menu(p.screen, p.help); });
    machine.on_wait = nullptr;
    EXPECT_EQ(machine.keys_left(), 0u);
    return seen;
  }

  ScratchDir cwd;
  ScriptedMachine machine;
  Program p;
  // The attribute describe looks for; it has to match the display in use, or no choice would seem
  // highlighted.
  uint8_t highlight = 0x17;
};

TEST_F(HelpMenuTest, MenuShowsItsTextsInItsAttributes) {
  const VideoMemory before = machine.video();
  machine.press(key::esc);
  std::vector<std::string> text, attrs;
  machine.on_wait = [&](ScriptedMachine& m) {
    text = screen_text(m.video());
    attrs = screen_attributes(m.video());
  };
  in_directory(cwd.path(), [&] { help_menu(p.screen, p.help); });
  ASSERT_EQ(text.size(), 25u);
  const std::string side = "\xBA";
  // Pads a text to the 33 inside cells and adds the border on both sides. The subtraction is
  // unsigned, so a text must not be longer than 33 characters.
  auto inside = [&](const std::string& t) { return side + t + std::string(33 - t.size(), ' ') + side; };
  const std::vector<std::string> window = {
      "\xC9" + std::string(33, '\xCD') + "\xBB",
      inside(""),
      inside("           Pagetwin"),
      inside("          Quick - Help"),
      inside(""),
      inside("     _ General Information"),
      inside("     _ Testing the File"),
      inside("     _ Splitting the File"),
      inside("     _ Printing the File"),
      inside(""),
      inside(""),
      inside("  Press: ESC to quit or Cursor"),
      inside("   Keys to Position Cursor then"),
      inside("   press RETURN for MORE info."),
      inside(""),
      "\xC8" + std::string(33, '\xCD') + "\xBC",
  };
  // The window's corner is at row 2, column 2, so its 16 rows are screen rows 2 to 17, and 33
  // cells plus two borders make the width 35.
  for (int r = 0; r < 16; ++r) EXPECT_EQ(text[2 + r].substr(2, 35), window[r]) << "row " << 2 + r;
  // Border and bar 0x17, everything else inside 0x70; the bar covers the choice's text.
  auto run_of = [](int cells, const std::string& hex) {
    std::string row;
    for (int i = 0; i < cells; ++i) row += hex;
    return row;
  };
  // Attributes take two hex digits a cell: column 2 starts at character 4, and 35 cells fill 70
  // characters.
  EXPECT_EQ(attrs[2].substr(4, 70), run_of(35, "17"));
  // The row of the first choice is 1 border, 5 plain, 21 bar, 7 plain and 1 border cell, 35 in
  // all.
  EXPECT_EQ(attrs[inside_top + 4].substr(4, 70), "17" + run_of(5, "70") + run_of(21, "17") + run_of(7, "70") + "17");
  for (int r : {1, 5, 6, 7, 10, 13})
    EXPECT_EQ(attrs[inside_top + r].substr(4, 70), "17" + run_of(33, "70") + "17") << r;
  EXPECT_EQ(machine.video().cells, before.cells);
  EXPECT_TRUE(machine.standard_output().empty());
}

// The 13 keys answer 13 waits. The second Space on General two ends the topic, since there is no
// screen after it, and PgUp on a topic's first screen ends it too; both lead back to the menu, not
// out of it.
TEST_F(HelpMenuTest, TopicsArePagedAndTheMenuComesBackOnTheSameChoice) {
  EXPECT_EQ(run({key::enter, key::pgdn, key::pgup, key::space, key::space,  // general: 1, 2, 1, 2, end
                 key::down, key::enter, key::esc,                           // testing, left with Esc
                 key::down, key::down, key::enter, key::pgup,               // printing, PgUp on its only screen
                 key::esc}),
            (std::vector<std::string>{"menu|_ General Information", "topic|General one", "topic|General two",
                                      "topic|General one", "topic|General two", "menu|_ General Information",
                                      "menu|_ Testing the File", "topic|Testing", "menu|_ Testing the File",
                                      "menu|_ Splitting the File", "menu|_ Printing the File", "topic|Printing",
                                      "menu|_ Printing the File"}));
  EXPECT_FALSE(p.screen.menu.menu_open);
  EXPECT_EQ(p.screen.kit.open_windows(), 0u);
}

// The choice stays in the menu though the index has no such topic. Space dismisses the message,
// and the menu returns with the same choice lit.
TEST_F(HelpMenuTest, TopicMissingFromTheIndexIsNotFound) {
  EXPECT_EQ(
      run({key::down, key::down, key::enter, key::space, key::esc}),
      (std::vector<std::string>{"menu|_ General Information", "menu|_ Testing the File", "menu|_ Splitting the File",
                                "topic| Sorry... No info on %splitting file", "menu|_ Splitting the File"}));
}

// The first run leaves with the second choice lit, so the second run shows that this position is
// not kept in the program between entries.
TEST_F(HelpMenuTest, EveryEntryOpensAfreshOnTheFirstChoice) {
  EXPECT_EQ(run({key::down, key::esc}),
            (std::vector<std::string>{"menu|_ General Information", "menu|_ Testing the File"}));
  EXPECT_EQ(run({key::esc}), (std::vector<std::string>{"menu|_ General Information"}));
}

TEST_F(HelpMenuTest, MenuThatCannotOpenReturnsAtOnce) {
  machine.faults.window_opens = 0;
  EXPECT_TRUE(run({}).empty());
}

class HelpMenuWithoutIndexTest : public HelpMenuTest {
 protected:
  // The base class has already built p with the fixture directory, so the path is replaced here.
  // By the time this body runs, empty_data exists and its path can be used.
  HelpMenuWithoutIndexTest() { p.help.data_dir = empty_data.path().string(); }
  ScratchDir empty_data;
};

TEST_F(HelpMenuWithoutIndexTest, MessagesOnStandardOutputThenTheMenuWithNothingFound) {
  // The first Space answers the standard-output prompt, seen as "no window". After that one Enter
  // opens each topic and the next dismisses its not-found message.
  const auto seen = run({key::space, key::enter, key::enter, key::down, key::enter, key::enter, key::down, key::enter,
                         key::enter, key::down, key::enter, key::enter, key::esc});
  EXPECT_EQ(machine.standard_output(), "Can't find index file\nPress any key to continue...");
  EXPECT_EQ(seen,
            (std::vector<std::string>{
                "no window", "menu|_ General Information", "topic| Sorry... No info on %general information",
                "menu|_ General Information", "menu|_ Testing the File", "topic| Sorry... No info on %testing file",
                "menu|_ Testing the File", "menu|_ Splitting the File", "topic| Sorry... No info on %splitting file",
                "menu|_ Splitting the File", "menu|_ Printing the File", "topic| Sorry... No info on %printing file",
                "menu|_ Printing the File"}));
  // A second entry writes the messages again.
  run({key::space, key::esc});
  // The scripted machine's output adds up over both runs, so the message must stand in it twice.
  EXPECT_EQ(machine.standard_output(),
            "Can't find index file\nPress any key to continue...Can't find index file\nPress any key to continue...");
}

class HelpMenuMonochromeTest : public HelpMenuTest {
 protected:
  HelpMenuMonochromeTest() : HelpMenuTest(fixture_dir.string(), display_monochrome) {
    // The attribute's high digit is the background and its low digit the foreground, so background
    // 0 turns the bar's 0x17 into 0x07.
    p.screen.colours.background_colour = 0;
    highlight = 0x07;
  }
};

TEST_F(HelpMenuMonochromeTest, BarAndBorderInLightGreyOnBlack) {
  uint8_t border = 0;
  // Cell (2, 2) is the window's upper left corner, so it carries the border's attribute. This
  // callback belongs to the first session; run installs its own for the second.
  machine.on_wait = [&](ScriptedMachine& m) { border = m.video().at(2, 2).attr; };
  machine.press(key::esc);
  in_directory(cwd.path(), [&] { help_menu(p.screen, p.help); });
  EXPECT_EQ(border, 0x07);
  EXPECT_EQ(run({key::down, key::esc}),
            (std::vector<std::string>{"menu|_ General Information", "menu|_ Testing the File"}));
}

}  // namespace
}  // namespace pagetwin
