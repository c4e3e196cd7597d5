/*
 * Drives a WindowKit over a scripted machine and compares the resulting video memory, cell by
 * cell, with what the window calls should leave there. Most tests start from a patterned
 * background, so a cell that a window should not have touched, or should have given back on
 * closing, shows up as a mismatch. Inside positions count from zero within the border, so for a
 * bordered window the tests expect them one row and one column further on the screen. Failures are
 * provoked through the machine's fault settings or with bad handles, and the end of the program
 * arrives as a ProgramExit exception that a test can catch.
 */
#include "screen/window_kit.h"

#include <gtest/gtest.h>

#include "screen/screen_table.h"
#include "scripted_machine.h"

namespace pagetwin {
namespace {

// A recognisable screen beneath every window: each cell tells its own position.
Cell background(int r, int c) { return Cell{static_cast<uint8_t>('a' + (r + c) % 26), static_cast<uint8_t>(r + c)}; }

// The attribute varies with the position as well as the character, so a restore that brought back
// only one of the two would be noticed.
void fill_background(Machine& m) {
  for (int r = 0; r < VideoMemory::rows; ++r)
    for (int c = 0; c < VideoMemory::cols; ++c) m.video().at(r, c) = background(r, c);
  // A visible cursor away from the corner: later tests look for exactly this position and state to
  // tell that a close has put the cursor back.
  m.video().cursor = HardwareCursor{12, 34, true};
}

// Keeps a copy of the screen after every step of an exploding opening.
class StepMachine : public ScriptedMachine {
 public:
  // push_back stores a copy of the video memory, so later drawing does not alter the steps already
  // kept.
  void animation_step() override { steps.push_back(video()); }
  std::vector<VideoMemory> steps;
};

// Google Test builds a new fixture for each TEST_F, so no window or cursor state passes from one
// test to the next.
class WindowKitTest : public ::testing::Test {
 protected:
  WindowKitTest() : kit(machine) { fill_background(machine); }
  Cell at(int r, int c) const { return machine.video().at(r, c); }
  std::string text(int r, int c, int w) const { return screen_row_text(machine.video(), r, c, w); }

  // Declared before the kit because members are constructed in declaration order and the kit's
  // constructor takes the machine.
  ScriptedMachine machine;
  WindowKit kit;
};

// An inside of 4 by 2 with its border takes rows 5 to 8 and columns 10 to 15. The border is part
// of the rectangle given by the corner, so the first inside cell is (6, 11).
TEST_F(WindowKitTest, BorderedWindowDrawsDoubleLineBoxAndClearsInside) {
  WindowHandle w = kit.wn_open(WindowStyle::bordered, 5, 10, 4, 2, 0x71, 0x74);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(text(5, 10, 6), "\xC9\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(text(6, 10, 6), "\xBA    \xBA");
  EXPECT_EQ(text(7, 10, 6), "\xBA    \xBA");
  EXPECT_EQ(text(8, 10, 6), "\xC8\xCD\xCD\xCD\xCD\xBC");
  EXPECT_EQ(at(5, 10).attr, 0x74);
  EXPECT_EQ(at(6, 11).attr, 0x71);
  EXPECT_EQ(at(9, 10), (Cell{static_cast<uint8_t>('a' + 19 % 26), 19}));  // just below: untouched
  EXPECT_FALSE(machine.video().cursor.shown);
}

TEST_F(WindowKitTest, NoBorderFlagCoversOnlyTheInside) {
  // Without a border the given corner is itself the first inside cell, so inside column 3 is
  // screen column 3 and an 80-column window fits the whole bottom row. The border attribute plays
  // no part.
  WindowHandle w = kit.wn_open(WindowStyle::borderless, 24, 0, 80, 1, 0x1F, 0);
  kit.wn_puts(w, 0, 3, "status");
  EXPECT_EQ(text(24, 0, 9), "   status");
  EXPECT_EQ(at(24, 0).attr, 0x1F);
  EXPECT_EQ(at(23, 0).ch, 'a' + 23 % 26);
}

// The rectangle of one step of the exploding opening, in screen rows and columns.
struct Box {
  int top, bottom, left, right;
};

// What a step of the opening must show, or an empty string: the box's sides in 186 in
// the border attribute, its inside cleared to the window attribute, the top and bottom
// rows between the sides holding only what was there or an earlier step's side, and
// everything outside the box untouched.
std::string step_mismatch(const VideoMemory& v, const Box& b, uint8_t window_attr, uint8_t border_attr) {
  // One side cell is built once and compared whole, so both the character and the attribute must
  // match.
  const Cell side{box::vertical, border_attr};
  for (int r = 0; r < VideoMemory::rows; ++r)
    for (int c = 0; c < VideoMemory::cols; ++c) {
      const bool in_rows = r >= b.top && r <= b.bottom;
      const bool between_sides = c > b.left && c < b.right;
      // The order of the cases below matters: the sides are tested before the inside and the rows
      // between them. Old sides can remain in an edge row once that edge has stopped moving: in
      // the wide case step 5 puts sides at columns 25 and 55 of row 7, and step 6 has the same top
      // row but sides at 22 and 58.
      const Cell cell = v.at(r, c);
      bool ok;
      if (in_rows && (c == b.left || c == b.right))
        ok = cell == side;
      else if (r > b.top && r < b.bottom && between_sides)
        ok = cell == Cell{' ', window_attr};
      else if (in_rows && between_sides)
        ok = cell == background(r, c) || cell == side;
      else
        ok = cell == background(r, c);
      // Only the first wrong cell is reported, in row order, as position and then
      // character/attribute in decimal.
      if (!ok)
        return "cell " + std::to_string(r) + "," + std::to_string(c) + " holds " + std::to_string(cell.ch) + "/" +
               std::to_string(cell.attr);
    }
  return "";
}

// Step n reaches n rows and 3n columns from the centre, held back at the outer edges. In the wide
// case step 9 would reach column 40 - 27 = 13 and is held at 14, while 40 + 27 = 67 is just the
// right edge. In the narrow case the bottom needs 8 steps from row 9 to row 17, and the columns
// are full width from step 1.
TEST(ExplodingOpening, BoxGrowsFromTheCentreARowAndThreeColumnsAStep) {
  struct Case {
    const char* name;
    int row, col, width, height;
    std::vector<Box> steps;
  };
  // Outer rectangles: rows 7-18 and columns 14-67, centre (12, 40); rows 2-17 and
  // columns 30-35, centre (9, 32). Each edge stops at its own outer edge.
  // clang-format off
  const Case cases[] = {
      {"wide: the columns take longest", 7, 14, 52, 10,
       {{11, 13, 37, 43}, {10, 14, 34, 46}, {9, 15, 31, 49}, {8, 16, 28, 52}, {7, 17, 25, 55}, {7, 18, 22, 58},
        {7, 18, 19, 61}, {7, 18, 16, 64}, {7, 18, 14, 67}}},
      {"narrow: the rows take longest", 2, 30, 4, 14,
       {{8, 10, 30, 35}, {7, 11, 30, 35}, {6, 12, 30, 35}, {5, 13, 30, 35}, {4, 14, 30, 35}, {3, 15, 30, 35},
        {2, 16, 30, 35}, {2, 17, 30, 35}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StepMachine m;
    fill_background(m);
    WindowKit kit(m);
    kit.wn_open(WindowStyle::exploding, c.row, c.col, c.width, c.height, 0x71, 0x74);
    // Fatal on a mismatch, because the loop below indexes the recorded steps by the expected
    // count.
    ASSERT_EQ(m.steps.size(), c.steps.size());
    for (size_t i = 0; i < c.steps.size(); ++i)
      EXPECT_EQ(step_mismatch(m.steps[i], c.steps[i], 0x71, 0x74), "") << "step " << i + 1;

    // The finished opening looks exactly like a plain one.
    StepMachine plain;
    fill_background(plain);
    WindowKit plain_kit(plain);
    plain_kit.wn_open(WindowStyle::bordered, c.row, c.col, c.width, c.height, 0x71, 0x74);
    EXPECT_TRUE(plain.steps.empty());
    // The last recorded step still has plain sides where the corners belong, so this comparison
    // shows that corners and horizontal edges are completed after the animation.
    EXPECT_EQ(screen_text(m.video()), screen_text(plain.video()));
    EXPECT_EQ(screen_attributes(m.video()), screen_attributes(plain.video()));
  }
}

TEST(ExplodingOpening, WindowWithoutBorderOpensAtOnce) {
  StepMachine m;
  WindowKit kit(m);
  kit.wn_open(WindowStyle::borderless, 5, 5, 20, 5, 0x71, 0x74);
  EXPECT_TRUE(m.steps.empty());
  EXPECT_EQ(m.video().at(5, 5), (Cell{' ', 0x71}));
}

// The three windows overlap, and each close must give back what lay beneath that window when it
// opened. Closing in another order would put back cells that belong to a window already gone.
TEST_F(WindowKitTest, ClosingInReverseOrderRestoresEveryCellAndTheCursor) {
  const VideoMemory before = machine.video();
  WindowHandle a = kit.wn_open(WindowStyle::bordered, 0, 0, 78, 22, 0x1F, 0x1B);
  kit.wn_puts(a, 3, 3, "under");
  WindowHandle b = kit.wn_open(WindowStyle::exploding, 2, 5, 30, 10, 0x71, 0x74);
  // Makes the hardware cursor move with the text cursor, so that the cursor comparison at the end
  // has a change to undo.
  kit.wn_sync(b, true);
  kit.wn_locate(b, 2, 2);
  WindowHandle c = kit.wn_open(WindowStyle::bordered, 9, 20, 38, 0, 0x71, 0x74);
  kit.wn_close(c);
  kit.wn_close(b);
  // The text stands at row 4, columns 4 to 8, and the second window covered columns 5 to 8 of it.
  EXPECT_EQ(text(4, 4, 5), "under");
  kit.wn_close(a);
  EXPECT_EQ(machine.video().cells, before.cells);
  EXPECT_EQ(machine.video().cursor, before.cursor);
}

TEST_F(WindowKitTest, TitleIsPlacedByTheCentringFormula) {
  struct Case {
    int width;
    bool bordered;
    std::string title;
    int first_col;  // -1: not written
  };
  // The first column is the window's left edge plus half the outer width minus half the title
  // length, both halves rounded down: 10 + 20 - 12 = 18 for 25 characters, and 0 + 40 - 5 = 35
  // without a border. A title of 40 fills the outer width, corners included; 41 no longer fits and
  // is refused.
  const Case cases[] = {
      {38, true, std::string(25, 'T'), 10 + 20 - 12},  // outer 40: 8 columns right of the border
      {80, false, std::string(10, 'T'), 35},
      {38, true, std::string(40, 'T'), 10},
      {38, true, std::string(41, 'T'), -1},
  };
  for (const Case& k : cases) {
    ScriptedMachine m;
    WindowKit kit2(m);
    WindowHandle w = kit2.wn_open(k.bordered ? WindowStyle::bordered : WindowStyle::borderless, 9, k.bordered ? 10 : 0,
                                  k.width, 0, 0x71, 0x7C);
    const VideoMemory before = m.video();
    const bool result = kit2.wn_title(w, k.title);
    if (k.first_col < 0) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(m.video().cells, before.cells);
      continue;
    }
    EXPECT_EQ(screen_row_text(m.video(), 9, k.first_col, static_cast<int>(k.title.size())), k.title) << k.title.size();
    // The cell to the left must not be part of the title, which pins the start to exactly this
    // column.
    EXPECT_NE(m.video().at(9, k.first_col - 1).ch, 'T');
    EXPECT_EQ(m.video().at(9, k.first_col).attr, 0x7C);
  }
}

TEST_F(WindowKitTest, ShorterTitleLeavesTheEndsOfALongerOne) {
  WindowHandle w = kit.wn_open(WindowStyle::bordered, 9, 20, 38, 0, 0x71, 0x74);
  kit.wn_title(w, " Writing Page 10 in A.1ST ");
  kit.wn_title(w, " Writing Page 9 in A.1ST ");
  // The 26-character title starts at 20 + 20 - 13 = 27 and the 25-character one at 20 + 20 - 12 =
  // 28; both end at column 52. Column 27 therefore keeps the old title's leading blank, which
  // gives the two blanks here.
  EXPECT_EQ(text(9, 27, 26), "  Writing Page 9 in A.1ST ");
}

TEST_F(WindowKitTest, BrightTitleSetsBitThreeForItsOneCallOnly) {
  WindowHandle w = kit.wn_open(WindowStyle::bordered, 9, 20, 38, 0, 0x71, 0x74);
  const std::string title = " Writing Page 1 ";
  EXPECT_TRUE(bright_title(kit, w, title));
  // The title has 16 characters, so it starts at 20 + 20 - 8 = 32. Its attribute is the border's
  // 0x74 with 0x08 added, 0x7C.
  int col = 32;
  for (const char ch : title) {
    EXPECT_EQ(at(9, col), (Cell{static_cast<uint8_t>(ch), 0x7C})) << "column " << col;
    ++col;
  }
  EXPECT_EQ(w->border_attr, 0x74);
  EXPECT_EQ(w->window_attr, 0x71);
  // A later plain title is drawn in the attribute the box was opened with.
  kit.wn_title(w, "x");
  // One character has a half length of 0, so it lands at 20 + 20 = 40.
  EXPECT_EQ(at(9, 40), (Cell{'x', 0x74}));
  // A title too wide for the box draws nothing and gives the attribute back all the same.
  EXPECT_FALSE(bright_title(kit, w, std::string(41, 'T')));
  EXPECT_EQ(w->border_attr, 0x74);
  EXPECT_EQ(text(9, 20, 2), "\xC9\xCD");
}

// With no inside rows the bottom border follows directly under the top one, on rows 9 and 10, and
// the right border is at 20 + 38 + 1 = 59. Clearing and printing must cope with having no row to
// write to, or they would damage the border.
TEST_F(WindowKitTest, HeightZeroBoxHasNoInside) {
  WindowHandle w = kit.wn_open(WindowStyle::bordered, 9, 20, 38, 0, 0x71, 0x74);
  EXPECT_EQ(at(9, 20).ch, box::top_left);
  EXPECT_EQ(at(10, 20).ch, box::bottom_left);
  EXPECT_EQ(at(10, 59).ch, box::bottom_right);
  const VideoMemory before = machine.video();
  kit.wn_clr(w);
  kit.wn_printf(w, "text\n");
  EXPECT_EQ(machine.video().cells, before.cells);
}

TEST_F(WindowKitTest, PutsCutsAtTheRightInsideEdgeInTheCurrentAttribute) {
  WindowHandle w = kit.wn_open(WindowStyle::bordered, 0, 0, 10, 3, 0x71, 0x74);
  kit.wn_puts(w, 1, 6, "abcdefgh");
  // Inside column 6 is screen column 7, and the inside ends at column 10, so four characters fit
  // and the border at column 11 survives.
  EXPECT_EQ(text(2, 7, 5), "abcd\xBA");
  // Writes read the attribute from the record when they are made, so a caller may change it
  // between calls. wn_putsa uses its own attribute for one write and leaves this field alone.
  w->window_attr = 0x79;
  kit.wn_puts(w, 2, 0, "x");
  EXPECT_EQ(at(3, 1).attr, 0x79);
  kit.wn_putsa(w, 0, 0, "y", 0x17);
  EXPECT_EQ(at(1, 1), (Cell{'y', 0x17}));
  EXPECT_EQ(w->window_attr, 0x79);
}

TEST_F(WindowKitTest, PrintfHandlesNewlineReturnScrollingAndWrap) {
  WindowHandle w = kit.wn_open(WindowStyle::bordered, 0, 0, 5, 2, 0x17, 0x17);
  kit.wn_printf(w, "ab\rX\n%s", "123456");
  // The return goes back to column 0 without clearing the row, so X replaces the a and the b
  // stays.
  EXPECT_EQ(text(1, 1, 5), "Xb   ");
  EXPECT_EQ(text(2, 1, 5), "12345");  // wrap off: the 6 is dropped
  // The text cursor carries over from the previous call. It is on the last inside row, so this
  // newline scrolls the contents up before the word is written.
  kit.wn_printf(w, "\nnext");
  EXPECT_EQ(text(1, 1, 5), "12345");  // scrolled up one row
  EXPECT_EQ(text(2, 1, 5), "next ");
  // Clearing also takes the text cursor back to the first inside cell, which is why the next text
  // starts on row 1.
  kit.wn_clr(w);
  kit.wn_wrap(w, true);
  kit.wn_printf(w, "abcdefg");
  EXPECT_EQ(text(1, 1, 5), "abcde");
  EXPECT_EQ(text(2, 1, 5), "fg   ");
}

TEST_F(WindowKitTest, PrintfShowsAtMost255FormattedCharacters) {
  WindowHandle w = kit.wn_open(WindowStyle::bordered, 0, 0, 78, 22, 0x17, 0x17);
  kit.wn_wrap(w, true);
  std::string long_text;
  for (int i = 0; i < 300; ++i) long_text += static_cast<char>('A' + i % 26);
  kit.wn_printf(w, "%s", long_text.c_str());
  std::string shown;
  for (int r = 1; r <= 4; ++r) shown += text(r, 1, 78);
  // 255 characters fill three rows of 78 and 21 columns of the fourth; the other 57 columns must
  // still be blank.
  EXPECT_EQ(shown, long_text.substr(0, 255) + std::string(4 * 78 - 255, ' '));
}

TEST_F(WindowKitTest, WindowReachingPastTheScreenEdgeIsClippedThere) {
  const VideoMemory before = machine.video();
  // The outer rectangle runs to row 31 and column 91, but only rows 20 to 24 and columns 70 to 79
  // are on the screen.
  WindowHandle w = kit.wn_open(WindowStyle::exploding, 20, 70, 20, 10, 0x17, 0x1E);
  kit.wn_title(w, "a title");  // centred on column 81: only "a " is on the screen
  for (int i = 0; i < 12; ++i) kit.wn_printf(w, "%s\n", "a line longer than the part on screen");
  kit.wn_puts(w, 2, 0, "abcdefghijklmnop");
  EXPECT_EQ(text(20, 70, 10),
            "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
            "a ");
  EXPECT_EQ(at(20, 78), (Cell{'a', 0x1E}));
  EXPECT_EQ(text(21, 70, 10),
            "\xBA"
            "a line lo");  // printed lines, scrolled up
  // Inside row 2 is screen row 21 + 2 = 23, where nine inside columns, 71 to 79, are visible.
  EXPECT_EQ(text(23, 70, 10),
            "\xBA"
            "abcdefghi");
  // Nothing beside or above the window's part of the screen changed: no cell ran on
  // into the next row.
  for (int r = 0; r < VideoMemory::rows; ++r)
    for (int c = 0; c < VideoMemory::cols; ++c)
      if (r < 20 || c < 70) {
        ASSERT_EQ(at(r, c), before.at(r, c)) << "row " << r << " column " << c;
      }
  kit.wn_close(w);
  // The saved area has to be clipped in the same way as the drawing, or closing would write back
  // the wrong cells.
  EXPECT_EQ(machine.video().cells, before.cells);
}

TEST_F(WindowKitTest, SyncMakesTheHardwareCursorFollowTheTextCursor) {
  WindowHandle w = kit.wn_open(WindowStyle::bordered, 2, 2, 33, 14, 0x70, 0x17);
  kit.wn_locate(w, 4, 5);
  // Before syncing is turned on, moving the text cursor leaves the hardware cursor hidden, as
  // opening the window left it.
  EXPECT_FALSE(machine.video().cursor.shown);
  kit.wn_sync(w, true);
  kit.wn_locate(w, 4, 5);
  // The window's corner plus one for the border plus the inside position: 2 + 1 + 4 = 7 and 2 + 1
  // + 5 = 8.
  EXPECT_EQ(machine.video().cursor, (HardwareCursor{7, 8, true}));
  kit.wn_close(w);
  EXPECT_EQ(machine.video().cursor, (HardwareCursor{12, 34, true}));
}

// Both calls report true the first time and false on a repeat. The window is deliberately left
// open, since shutting down must bring back the starting screen and cursor without it being closed
// first.
TEST_F(WindowKitTest, StartUpAndShutDownGiveTheScreenBackOnce) {
  const VideoMemory before = machine.video();
  EXPECT_TRUE(kit.wn_init());
  EXPECT_FALSE(kit.wn_init());
  kit.wn_open(WindowStyle::bordered, 0, 0, 78, 22, 0x1F, 0x1B);
  machine.video().cursor = HardwareCursor{1, 1, false};
  EXPECT_TRUE(kit.wn_exit());
  EXPECT_EQ(machine.video().cells, before.cells);
  EXPECT_EQ(machine.video().cursor, before.cursor);
  EXPECT_TRUE(machine.user_screen_restored());
  EXPECT_FALSE(kit.wn_exit());
}

TEST_F(WindowKitTest, NullHandleWhenMemoryRunsOutDrawsNothing) {
  const VideoMemory before = machine.video();
  // Allows no window to open, so the very next wn_open fails.
  machine.faults.window_opens = 0;
  EXPECT_EQ(kit.wn_open(WindowStyle::bordered, 1, 1, 10, 5, 0x71, 0x74), nullptr);
  EXPECT_EQ(machine.video().cells, before.cells);
}

TEST_F(WindowKitTest, BadHandlesClearTheScreenAndEndTheProgram) {
  struct Case {
    const char* name;
    std::function<void(WindowKit&, WindowHandle)> call;
  };
  const Case cases[] = {
      {"wn_close", [](WindowKit& k, WindowHandle w) { k.wn_close(w); }},
      {"wn_puts", [](WindowKit& k, WindowHandle w) { k.wn_puts(w, 1, 1, "x"); }},
      {"wn_putsa", [](WindowKit& k, WindowHandle w) { k.wn_putsa(w, 1, 1, "x", 0x17); }},
      {"wn_title", [](WindowKit& k, WindowHandle w) { k.wn_title(w, "x"); }},
      {"wn_printf", [](WindowKit& k, WindowHandle w) { k.wn_printf(w, "x"); }},
      {"wn_clr", [](WindowKit& k, WindowHandle w) { k.wn_clr(w); }},
      {"wn_locate", [](WindowKit& k, WindowHandle w) { k.wn_locate(w, 1, 1); }},
      {"wn_wrap", [](WindowKit& k, WindowHandle w) { k.wn_wrap(w, true); }},
      {"wn_sync", [](WindowKit& k, WindowHandle w) { k.wn_sync(w, true); }},
      // A bright write goes through wn_title and must not touch a dead record first.
      {"wn_title", [](WindowKit& k, WindowHandle w) { bright_title(k, w, "x"); }},
  };
  // The three kinds of bad handle: no window at all, the pointer of a window already closed, and a
  // record that the kit did not hand out.
  enum class Bad { null, closed, foreign };
  for (const Case& k : cases) {
    for (Bad bad : {Bad::null, Bad::closed, Bad::foreign}) {
      SCOPED_TRACE(static_cast<int>(bad));
      ScriptedMachine m;
      WindowKit kit2(m);
      WindowHandle w = nullptr;
      // Declared outside the branch that fills it so that it is still alive when its address is
      // passed to the call. Since its contents equal a live record's, the kit can refuse it only
      // by address.
      Window foreign;
      if (bad == Bad::closed) {
        w = kit2.wn_open(WindowStyle::bordered, 1, 1, 10, 5, 0x71, 0x74);
        kit2.wn_close(w);
      } else if (bad == Bad::foreign) {
        // A copy of a live window's record, every field the same, at another address.
        foreign = *kit2.wn_open(WindowStyle::bordered, 1, 1, 10, 5, 0x71, 0x74);
        w = &foreign;
      }
      try {
        k.call(kit2, w);
        ADD_FAILURE() << k.name << " accepted a bad handle";
      } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.status, 3);
      }
      EXPECT_EQ(m.standard_output(), std::string(k.name) + " called with a bad handle!!\n");
      // The message without the function name is 27 characters, so for wn_close 80 - 27 - 8 = 45
      // blanks must follow.
      EXPECT_EQ(screen_row_text(m.video(), 0, 0, 80), std::string(k.name) + " called with a bad handle!!" +
                                                          std::string(80 - 27 - std::string(k.name).size(), ' '));
      EXPECT_EQ(m.video().at(10, 10), (Cell{' ', 0x07}));
      // The message's newline leaves the cursor at the start of row 1.
      EXPECT_EQ(m.video().cursor.row, 1);
      EXPECT_EQ(m.video().cursor.col, 0);
    }
  }
}

// open_screen does not stop at a failed open: the null handle goes on to the first line's write,
// which is why the message names wn_puts.
TEST_F(WindowKitTest, OpenScreenWithoutAWindowIsRefusedAtItsFirstLine) {
  static constexpr ScreenTable one_line = make_table({{1, 2, "text"}});
  machine.faults.window_opens = 0;
  EXPECT_THROW(open_screen(kit, WindowStyle::bordered, 1, 1, 10, 5, 0x71, 0x74, one_line), ProgramExit);
  EXPECT_EQ(machine.standard_output(), "wn_puts called with a bad handle!!\n");

  // A table without lines gives the null handle with nothing drawn; closing it is refused.
  static constexpr ScreenTable no_lines = make_table({});
  ScriptedMachine m;
  fill_background(m);
  WindowKit kit2(m);
  m.faults.window_opens = 0;
  const VideoMemory before = m.video();
  WindowHandle w = open_screen(kit2, WindowStyle::bordered, 1, 1, 10, 5, 0x71, 0x74, no_lines);
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(m.video().cells, before.cells);
  EXPECT_THROW(kit2.wn_close(w), ProgramExit);
  EXPECT_EQ(m.standard_output(), "wn_close called with a bad handle!!\n");
}

TEST_F(WindowKitTest, WindowCornerOffTheScreenIsRefused) {
  // Row 25 and column 80 are the first positions past the screen's edges. Unlike a window that
  // merely reaches past an edge, which is clipped, one whose corner is outside ends the program.
  for (auto [row, col] : {std::pair{25, 0}, std::pair{0, 80}, std::pair{-1, 0}}) {
    ScriptedMachine m;
    WindowKit kit2(m);
    EXPECT_THROW(kit2.wn_open(WindowStyle::bordered, row, col, 5, 5, 0x71, 0x74), ProgramExit);
    // The refusal carries the name of the screen-saving routine, not wn_open.
    EXPECT_EQ(m.standard_output(), "wns_savres called with a bad handle!!\n");
  }
}

}  // namespace
}  // namespace pagetwin
