#include "screen/menu.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen/list_menu.h"

#include "run/program.h"
#include "scripted_machine.h"

namespace pagetwin {
namespace {

// A title, three choices and a footer; choices are lines 1 to 3.
// clang-format off
constexpr ScreenTable three_choices = make_table(1, 3, {
    {1, 1, "Title", 0},
    {3, 2, "Alpha", 11},
    {4, 2, "Beta", 12},
    {5, 2, "Gamma", 13},
    {7, 1, "Footer", 0},
});
// clang-format on
static_assert(table_fits(three_choices, 20, 8));

// One choice only: every move comes back to it.
// clang-format off
constexpr ScreenTable one_choice = make_table(1, 1, {
    {1, 1, "Title", 0},
    {3, 2, "Only", 21},
});
// clang-format on

constexpr uint16_t normal = 0x70, highlight = 0x17;
constexpr int win_row = 4, win_col = 10;

class MenuTest : public ::testing::Test {
 protected:
  std::optional<int16_t> select(const ScreenTable& table = three_choices, bool close_on_choice = false) {
    return menu_select(p.screen, WindowStyle::bordered, win_row, win_col, 20, 8, normal, highlight, table,
                       close_on_choice);
  }
  // The screen row of a table line's inside row.
  static int screen_row(int inside_row) { return win_row + 1 + inside_row; }
  // The inside rows drawn in the highlight attribute while the menu waits for its first key.
  std::vector<int> highlighted_rows_at_wait() {
    std::vector<int> rows;
    const VideoMemory& v = machine.video();
    for (int r = 0; r < 8; ++r)
      if (v.at(screen_row(r), win_col + 3).attr == highlight) rows.push_back(r);
    return rows;
  }
  // Presses `keys`, then Enter; returns the code chosen and the bar's rows seen at each wait.
  std::optional<int16_t> choose_after(std::initializer_list<uint16_t> keys,
                                      std::vector<std::vector<int>>* bars = nullptr,
                                      const ScreenTable& table = three_choices) {
    for (uint16_t k : keys) machine.press(k);
    machine.press(key::enter);
    if (bars != nullptr)
      machine.on_wait = [this, bars](ScriptedMachine&) { bars->push_back(highlighted_rows_at_wait()); };
    const std::optional<int16_t> code = select(table);
    machine.on_wait = nullptr;
    return code;
  }

  ScriptedMachine machine;
  Program p{machine};
};

TEST_F(MenuTest, FirstCallDrawsTheTableAndHighlightsFirst) {
  machine.press(key::esc);
  std::vector<std::string> rows;
  std::vector<uint8_t> attrs;
  HardwareCursor cursor;
  uint8_t border = 0;
  machine.on_wait = [&](ScriptedMachine& m) {
    for (int r = 0; r < 8; ++r) rows.push_back(screen_row_text(m.video(), screen_row(r), win_col + 1, 8));
    for (int r : {3, 4, 5, 7}) attrs.push_back(m.video().at(screen_row(r), win_col + 3).attr);
    cursor = m.video().cursor;
    border = m.video().at(win_row, win_col).attr;
  };
  EXPECT_EQ(select(), std::nullopt);
  EXPECT_EQ(rows, (std::vector<std::string>{"        ", " Title  ", "        ", "  Alpha ", "  Beta  ", "  Gamma ",
                                            "        ", " Footer "}));
  EXPECT_EQ(attrs, (std::vector<uint8_t>{highlight, normal, normal, normal}));
  // The hardware cursor stands visible on the highlighted line's first character.
  EXPECT_EQ(cursor, (HardwareCursor{screen_row(3), win_col + 1 + 2, true}));
  EXPECT_EQ(border, highlight);
}

TEST_F(MenuTest, CursorFollowsTheBarToTheFirstCharacterOfEachLine) {
  std::vector<HardwareCursor> cursors;
  machine.on_wait = [&](ScriptedMachine& m) { cursors.push_back(m.video().cursor); };
  // Gamma's line starts a column further in, so a cursor left at the old column shows.
  // clang-format off
  constexpr ScreenTable ragged = make_table(1, 3, {
      {1, 1, "Title", 0},
      {3, 2, "Alpha", 11},
      {4, 4, "Beta", 12},
      {5, 3, "Gamma", 13},
  });
  // clang-format on
  machine.press_all({key::down, key::down, key::down, key::up, key::esc});
  EXPECT_EQ(select(ragged), std::nullopt);
  const int inside = win_col + 1;
  EXPECT_EQ(cursors, (std::vector<HardwareCursor>{{screen_row(3), inside + 2, true},
                                                  {screen_row(4), inside + 4, true},
                                                  {screen_row(5), inside + 3, true},
                                                  {screen_row(3), inside + 2, true},
                                                  {screen_row(5), inside + 3, true}}));
}

TEST_F(MenuTest, EscAsFirstKeyClosesTheWindowAndRestoresTheScreen) {
  machine.video().at(screen_row(3), win_col + 3) = Cell{'#', 0x42};
  machine.video().cursor = HardwareCursor{20, 5, true};
  const VideoMemory before = machine.video();
  machine.press(key::esc);
  EXPECT_EQ(select(), std::nullopt);
  EXPECT_FALSE(p.screen.menu.menu_open);
  EXPECT_EQ(p.screen.kit.open_windows(), 0u);
  EXPECT_EQ(machine.video().cells, before.cells);
  EXPECT_EQ(machine.video().cursor, before.cursor);
}

TEST_F(MenuTest, MovesWrapAroundBothWays) {
  struct Case {
    std::initializer_list<uint16_t> keys;
    int16_t code;
  };
  const Case cases[] = {
      {{}, 11},
      {{key::down}, 12},
      {{key::down, key::down}, 13},
      {{key::down, key::down, key::down}, 11},  // Down on last goes to first
      {{key::up}, 13},                          // Up on first goes to last
      {{key::up, key::up, key::up}, 11},
      {{key::right, key::space}, 13},
      {{key::left}, 13},
      {{key::backspace, key::backspace}, 12},
      {{key::del}, 13},
      {{key::down, key::up}, 11},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<int>> bars;
    EXPECT_EQ(choose_after(c.keys, &bars), c.code);
    // Exactly one choice is highlighted at every wait.
    for (const auto& bar : bars) EXPECT_EQ(bar.size(), 1u);
    ASSERT_EQ(machine.keys_left(), 0u);
    machine.press(key::esc);
    select();  // closes the menu so the next case opens it afresh
  }
}

TEST_F(MenuTest, OnlyTheScanCodeCounts) {
  // Keypad 2, 8, 6, 4 with Num Lock on, the grey arrows, keypad Del as '.', each with
  // a character code that differs from the plain arrow keys'.
  struct Case {
    uint16_t key;
    int16_t code;
  };
  const Case cases[] = {
      {0x5032, 12}, {0x50E0, 12}, {0x4D36, 12}, {0x4DE0, 12},  // next
      {0x4838, 13}, {0x48E0, 13}, {0x4B34, 13}, {0x4BE0, 13},  // previous
      {0x532E, 13}, {0x53E0, 13}, {0x0E7F, 13},                // Del, Ctrl-Backspace
      {0x3900, 12},                                            // Space without its character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_after({c.key}), c.code) << std::hex << c.key;
    machine.press(key::esc);
    select();
  }
  // Enter and Esc likewise: Ctrl-Enter (character 0x0A, scan 28) chooses, and a key
  // with scan code 1 leaves whatever its character code.
  machine.press_all({0x1C0A});
  EXPECT_EQ(select(), 11);
  machine.press(0x0100);
  EXPECT_EQ(select(), std::nullopt);
}

TEST_F(MenuTest, OtherKeysChangeNothing) {
  std::vector<std::vector<int>> bars;
  EXPECT_EQ(choose_after({key::down, key::f1, 0x1E61, key::tab, key::f10, key::home, key::end, key::pgup, key::pgdn,
                          key::ins, key::ctrl_c, 0x2C7A},
                         &bars),
            12);
  ASSERT_GE(bars.size(), 3u);
  for (size_t i = 1; i < bars.size(); ++i) EXPECT_EQ(bars[i], std::vector<int>{4});
}

TEST_F(MenuTest, FirstEqualsLastDrawsTheSameLineForEveryMove) {
  std::vector<std::vector<int>> bars;
  EXPECT_EQ(choose_after({key::down, key::up, key::space, key::del}, &bars, one_choice), 21);
  for (const auto& bar : bars) EXPECT_EQ(bar, std::vector<int>{3});
}

TEST_F(MenuTest, EnterWithoutCloseKeepsWindowAndBar) {
  machine.press_all({key::down, key::down, key::enter});
  EXPECT_EQ(select(), 13);
  EXPECT_TRUE(p.screen.menu.menu_open);
  EXPECT_EQ(p.screen.kit.open_windows(), 1u);
  EXPECT_EQ(p.screen.menu.menu_choice, 3);
  EXPECT_EQ(machine.video().at(screen_row(5), win_col + 3).attr, highlight);

  // Scribble inside the window: the next call must neither reopen nor redraw it.
  const WindowHandle window = p.screen.menu.menu_window;
  machine.video().at(screen_row(1), win_col + 2) = Cell{'*', 0x70};
  std::vector<int> bar;
  Cell scribble{};
  size_t windows_at_wait = 0;
  WindowHandle window_at_wait = nullptr;
  machine.on_wait = [&](ScriptedMachine& m) {
    bar = highlighted_rows_at_wait();
    scribble = m.video().at(screen_row(1), win_col + 2);
    windows_at_wait = p.screen.kit.open_windows();
    window_at_wait = p.screen.menu.menu_window;
  };
  machine.press(key::esc);
  EXPECT_EQ(select(), std::nullopt);
  EXPECT_EQ(bar, std::vector<int>{5});
  EXPECT_EQ(scribble, (Cell{'*', 0x70}));  // the title line was not written again
  EXPECT_EQ(windows_at_wait, 1u);
  EXPECT_EQ(window_at_wait, window);
  EXPECT_EQ(p.screen.kit.open_windows(), 0u);
  EXPECT_FALSE(p.screen.menu.menu_open);
  EXPECT_EQ(p.screen.menu.menu_choice, 3);  // Esc leaves the remembered choice alone

  // A fresh opening starts on first again.
  machine.on_wait = nullptr;
  machine.press(key::enter);
  EXPECT_EQ(select(), 11);
}

TEST_F(MenuTest, CallWhileOpenDoesNotRedraw) {
  machine.press(key::enter);
  EXPECT_EQ(select(), 11);
  machine.video().at(screen_row(1), win_col + 2) = Cell{'*', 0x70};
  machine.press(key::enter);
  EXPECT_EQ(select(), 11);
  EXPECT_EQ(machine.video().at(screen_row(1), win_col + 2).ch, '*');
}

TEST_F(MenuTest, EnterWithCloseClosesAndTheNextCallStartsOnFirst) {
  machine.press_all({key::down, key::enter});
  EXPECT_EQ(select(three_choices, true), 12);
  EXPECT_FALSE(p.screen.menu.menu_open);
  EXPECT_EQ(p.screen.kit.open_windows(), 0u);
  machine.press(key::enter);
  EXPECT_EQ(select(three_choices, true), 11);
}

TEST_F(MenuTest, RememberedChoiceOutsideTheTableStartsOnFirst) {
  machine.press_all({key::down, key::down, key::enter});
  EXPECT_EQ(select(), 13);  // menu_choice 3, window left open
  // A table whose choices end at line 2: index 3 is beyond its last.
  constexpr ScreenTable two = make_table(1, 2, {{1, 1, "Title", 0}, {3, 2, "One", 31}, {4, 2, "Two", 32}});
  machine.press(key::enter);
  EXPECT_EQ(select(two), 31);
  // And one whose choices begin after it.
  constexpr ScreenTable later = make_table(
      4, 5, {{1, 1, "T", 0}, {2, 1, "", 0}, {3, 1, "", 0}, {4, 1, "", 0}, {5, 2, "Four", 44}, {6, 2, "Five", 45}});
  p.screen.menu.menu_choice = 1;
  machine.press(key::enter);
  EXPECT_EQ(select(later), 44);
}

TEST_F(MenuTest, WindowThatCannotOpenGivesNothingAtOnce) {
  const VideoMemory before = machine.video();
  machine.faults.window_opens = 0;
  machine.press(key::enter);
  EXPECT_EQ(select(), std::nullopt);
  EXPECT_FALSE(p.screen.menu.menu_open);
  EXPECT_EQ(machine.keys_left(), 1u);  // no key was read
  EXPECT_EQ(machine.video().cells, before.cells);
}

// The list menu: five items in a window of three rows, the note under them.
class ListMenuTest : public ::testing::Test {
 protected:
  ListMenuTest() {
    look.row = 2;
    look.col = 10;
    look.width = 30;
    look.question = "Which one?";
    look.keys = "Enter chooses.";
    look.first_row = 3;
    look.text_col = 4;
    look.max_items = 3;
    look.normal = normal;
    look.bar = highlight;
    look.scroll_note = [](int first, int last, int count) {
      return std::to_string(first) + "-" + std::to_string(last) + " of " + std::to_string(count) + "  ";
    };
  }
  // The screen row of an inside row, and the text at the items' column.
  std::string inside_text(int inside_row, int width = 8) const {
    return screen_row_text(machine.video(), look.row + 1 + inside_row, look.col + 1 + look.text_col, width);
  }
  // The item under the bar: the row drawn in the bar's attribute.
  std::string bar_text() const {
    for (int r = 0; r < look.max_items; ++r)
      if (machine.video().at(look.row + 1 + look.first_row + r, look.col + 1 + look.text_col).attr == highlight)
        return inside_text(look.first_row + r);
    return "";
  }

  const std::vector<std::string> items{"item 1  ", "item 2  ", "item 3  ", "item 4  ", "item 5  "};
  ListMenuLook look;
  ScriptedMachine machine;
  Program p{machine};
};

// The bar moves with the cursor menu's keys, round from the last item to the first,
// and the rows scroll so that the bar stays in view; the note says which are shown.
TEST_F(ListMenuTest, TheRowsScrollUnderTheBarThatGoesRound) {
  struct Case {
    std::vector<uint16_t> keys;
    size_t chosen;
    const char* first_shown;
    const char* note;
  };
  const Case cases[] = {
      {{}, 0, "item 1  ", "1-3 of 5"},
      {{key::down, key::down}, 2, "item 1  ", "1-3 of 5"},
      {{key::down, key::down, key::down}, 3, "item 2  ", "2-4 of 5"},
      {{key::up}, 4, "item 3  ", "3-5 of 5"},
      {{key::up, key::down}, 0, "item 1  ", "1-3 of 5"},
      {{key::space, key::right, key::tab, key::left, key::backspace, key::del}, 4, "item 3  ", "3-5 of 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    for (uint16_t k : c.keys) machine.press(k);
    machine.press(key::enter);
    std::string first_shown, note, bar;
    machine.on_wait = [&](ScriptedMachine&) {
      first_shown = inside_text(look.first_row);
      note = inside_text(look.first_row + look.max_items);
      bar = bar_text();
    };
    EXPECT_EQ(list_menu(p.screen, look, items), c.chosen);
    EXPECT_EQ(first_shown, c.first_shown);
    EXPECT_EQ(note, c.note);
    EXPECT_EQ(bar, items[c.chosen]);
    EXPECT_EQ(p.screen.kit.open_windows(), 0u);
    machine.on_wait = nullptr;
  }
}

TEST_F(ListMenuTest, AShortListDoesNotScrollAndEscGivesNothing) {
  const VideoMemory before = machine.video();
  std::string note, keys_row;
  machine.on_wait = [&](ScriptedMachine&) {
    note = inside_text(look.first_row + 2);
    keys_row = screen_row_text(machine.video(), look.row + 1 + 2 + 5, look.col + 1 + 3, 14);
  };
  machine.press_all({key::down, key::esc});
  EXPECT_EQ(list_menu(p.screen, look, {"one     ", "two     "}), std::nullopt);
  EXPECT_EQ(note, "        ") << "no note under a list that fits";
  EXPECT_EQ(keys_row, "Enter chooses.");
  EXPECT_EQ(machine.video().cells, before.cells);
  machine.on_wait = nullptr;
  EXPECT_EQ(list_menu(p.screen, look, {}), std::nullopt);
  EXPECT_EQ(p.screen.kit.open_windows(), 0u);
}

}  // namespace
}  // namespace pagetwin
