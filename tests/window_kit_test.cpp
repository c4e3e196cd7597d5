#include "platform/window_kit.h"

#include <gtest/gtest.h>

#include "platform/scripted_machine.h"

namespace pagetwin {
namespace {

class WindowKitTest : public ::testing::Test {
 protected:
  WindowKitTest() : kit(machine) {
    // A recognisable screen beneath every window.
    for (int r = 0; r < VideoMemory::rows; ++r)
      for (int c = 0; c < VideoMemory::cols; ++c)
        machine.video().at(r, c) = Cell{static_cast<uint8_t>('a' + (r + c) % 26), static_cast<uint8_t>(r + c)};
    machine.video().cursor = HardwareCursor{12, 34, true};
  }
  Cell at(int r, int c) const { return machine.video().at(r, c); }
  std::string text(int r, int c, int w) const { return screen_row_text(machine.video(), r, c, w); }

  ScriptedMachine machine;
  WindowKit kit;
};

TEST_F(WindowKitTest, BorderedWindowDrawsDoubleLineBoxAndClearsInside) {
  WindowHandle w = kit.wn_open(0, 5, 10, 4, 2, 0x71, 0x74);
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
  WindowHandle w = kit.wn_open(window_flags::no_border, 24, 0, 80, 1, 0x1F, 0);
  kit.wn_puts(w, 0, 3, "status");
  EXPECT_EQ(text(24, 0, 9), "   status");
  EXPECT_EQ(at(24, 0).attr, 0x1F);
  EXPECT_EQ(at(23, 0).ch, 'a' + 23 % 26);
}

TEST_F(WindowKitTest, ExplodingOpeningEndsAsAPlainWindow) {
  ScriptedMachine other;
  WindowKit plain(other);
  for (int r = 0; r < VideoMemory::rows; ++r)
    for (int c = 0; c < VideoMemory::cols; ++c) other.video().at(r, c) = machine.video().at(r, c);
  kit.wn_open(window_flags::exploding, 7, 14, 52, 10, 0x71, 0x74);
  plain.wn_open(0, 7, 14, 52, 10, 0x71, 0x74);
  EXPECT_EQ(screen_text(machine.video()), screen_text(other.video()));
  EXPECT_EQ(screen_attributes(machine.video()), screen_attributes(other.video()));
}

TEST_F(WindowKitTest, ClosingInReverseOrderRestoresEveryCellAndTheCursor) {
  const VideoMemory before = machine.video();
  WindowHandle a = kit.wn_open(0, 0, 0, 78, 22, 0x1F, 0x1B);
  kit.wn_puts(a, 3, 3, "under");
  WindowHandle b = kit.wn_open(window_flags::exploding, 2, 5, 30, 10, 0x71, 0x74);
  kit.wn_sync(b, 1);
  kit.wn_locate(b, 2, 2);
  WindowHandle c = kit.wn_open(0, 9, 20, 38, 0, 0x71, 0x74);
  kit.wn_close(c);
  kit.wn_close(b);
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
  const Case cases[] = {
      {38, true, std::string(25, 'T'), 10 + 20 - 12},  // outer 40: 8 columns right of the border
      {80, false, std::string(10, 'T'), 35},
      {38, true, std::string(40, 'T'), 10},
      {38, true, std::string(41, 'T'), -1},
  };
  for (const Case& k : cases) {
    ScriptedMachine m;
    WindowKit kit2(m);
    WindowHandle w = kit2.wn_open(k.bordered ? 0 : window_flags::no_border, 9, k.bordered ? 10 : 0, k.width, 0, 0x71, 0x7C);
    const VideoMemory before = m.video();
    const int result = kit2.wn_title(w, k.title);
    if (k.first_col < 0) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(m.video().cells, before.cells);
      continue;
    }
    EXPECT_EQ(screen_row_text(m.video(), 9, k.first_col, static_cast<int>(k.title.size())), k.title) << k.title.size();
    EXPECT_NE(m.video().at(9, k.first_col - 1).ch, 'T');
    EXPECT_EQ(m.video().at(9, k.first_col).attr, 0x7C);
  }
}

TEST_F(WindowKitTest, ShorterTitleLeavesTheEndsOfALongerOne) {
  WindowHandle w = kit.wn_open(0, 9, 20, 38, 0, 0x71, 0x74);
  kit.wn_title(w, " Writing Page 10 in A.1ST ");
  kit.wn_title(w, " Writing Page 9 in A.1ST ");
  EXPECT_EQ(text(9, 27, 26), "  Writing Page 9 in A.1ST ");
}

TEST_F(WindowKitTest, HeightZeroBoxHasNoInside) {
  WindowHandle w = kit.wn_open(0, 9, 20, 38, 0, 0x71, 0x74);
  EXPECT_EQ(at(9, 20).ch, box::top_left);
  EXPECT_EQ(at(10, 20).ch, box::bottom_left);
  EXPECT_EQ(at(10, 59).ch, box::bottom_right);
  const VideoMemory before = machine.video();
  kit.wn_clr(w);
  kit.wn_printf(w, "text\n");
  EXPECT_EQ(machine.video().cells, before.cells);
}

TEST_F(WindowKitTest, PutsCutsAtTheRightInsideEdgeInTheCurrentAttribute) {
  WindowHandle w = kit.wn_open(0, 0, 0, 10, 3, 0x71, 0x74);
  kit.wn_puts(w, 1, 6, "abcdefgh");
  EXPECT_EQ(text(2, 7, 5), "abcd\xBA");
  w->window_attr = 0x79;
  kit.wn_puts(w, 2, 0, "x");
  EXPECT_EQ(at(3, 1).attr, 0x79);
  kit.wn_putsa(w, 0, 0, "y", 0x17);
  EXPECT_EQ(at(1, 1), (Cell{'y', 0x17}));
  EXPECT_EQ(w->window_attr, 0x79);
}

TEST_F(WindowKitTest, PrintfHandlesNewlineReturnScrollingAndWrap) {
  WindowHandle w = kit.wn_open(0, 0, 0, 5, 2, 0x17, 0x17);
  kit.wn_printf(w, "ab\rX\n%s", "123456");
  EXPECT_EQ(text(1, 1, 5), "Xb   ");
  EXPECT_EQ(text(2, 1, 5), "12345");  // wrap off: the 6 is dropped
  kit.wn_printf(w, "\nnext");
  EXPECT_EQ(text(1, 1, 5), "12345");  // scrolled up one row
  EXPECT_EQ(text(2, 1, 5), "next ");
  kit.wn_clr(w);
  kit.wn_wrap(w, 1);
  kit.wn_printf(w, "abcdefg");
  EXPECT_EQ(text(1, 1, 5), "abcde");
  EXPECT_EQ(text(2, 1, 5), "fg   ");
}

TEST_F(WindowKitTest, WindowReachingPastTheScreenEdgeIsClippedThere) {
  WindowHandle w = kit.wn_open(0, 20, 70, 20, 10, 0x17, 0x17);
  for (int i = 0; i < 12; ++i) kit.wn_printf(w, "%s\n", "a line longer than the part on screen");
  kit.wn_puts(w, 2, 0, "abcdefghijklmnop");
  EXPECT_EQ(text(23, 71, 9), "abcdefghi");
  EXPECT_EQ(at(19, 79).ch, 'a' + (19 + 79) % 26);  // above the window: untouched
  kit.wn_close(w);
}

TEST_F(WindowKitTest, SyncMakesTheHardwareCursorFollowTheTextCursor) {
  WindowHandle w = kit.wn_open(0, 2, 2, 33, 14, 0x70, 0x17);
  kit.wn_locate(w, 4, 5);
  EXPECT_FALSE(machine.video().cursor.shown);
  kit.wn_sync(w, 1);
  kit.wn_locate(w, 4, 5);
  EXPECT_EQ(machine.video().cursor, (HardwareCursor{7, 8, true}));
  kit.wn_close(w);
  EXPECT_EQ(machine.video().cursor, (HardwareCursor{12, 34, true}));
}

TEST_F(WindowKitTest, StartUpAndShutDownGiveTheScreenBackOnce) {
  const VideoMemory before = machine.video();
  EXPECT_EQ(kit.wn_init(), 1);
  EXPECT_EQ(kit.wn_init(), 0);
  kit.wn_open(0, 0, 0, 78, 22, 0x1F, 0x1B);
  machine.video().cursor = HardwareCursor{1, 1, false};
  EXPECT_EQ(kit.wn_exit(), 1);
  EXPECT_EQ(machine.video().cells, before.cells);
  EXPECT_EQ(machine.video().cursor, before.cursor);
  EXPECT_TRUE(machine.user_screen_restored());
  EXPECT_EQ(kit.wn_exit(), 0);
}

TEST_F(WindowKitTest, NullHandleWhenMemoryRunsOutDrawsNothing) {
  const VideoMemory before = machine.video();
  kit.opens_before_failure = 0;
  EXPECT_EQ(kit.wn_open(0, 1, 1, 10, 5, 0x71, 0x74), nullptr);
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
      {"wn_title", [](WindowKit& k, WindowHandle w) { k.wn_title(w, "x"); }},
      {"wn_printf", [](WindowKit& k, WindowHandle w) { k.wn_printf(w, "x"); }},
  };
  for (const Case& k : cases) {
    for (bool closed : {false, true}) {
      ScriptedMachine m;
      WindowKit kit2(m);
      WindowHandle w = nullptr;
      if (closed) {
        w = kit2.wn_open(0, 1, 1, 10, 5, 0x71, 0x74);
        kit2.wn_close(w);
      }
      try {
        k.call(kit2, w);
        ADD_FAILURE() << k.name << " accepted a bad handle";
      } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.status, 3);
      }
      EXPECT_EQ(m.standard_output(), std::string(k.name) + " called with a bad handle!!\n");
      EXPECT_EQ(screen_row_text(m.video(), 0, 0, 80), std::string(k.name) + " called with a bad handle!!" +
                                                           std::string(80 - 27 - std::string(k.name).size(), ' '));
      EXPECT_EQ(m.video().at(10, 10), (Cell{' ', 0x07}));
      EXPECT_EQ(m.video().cursor.row, 1);
      EXPECT_EQ(m.video().cursor.col, 0);
    }
  }
}

TEST_F(WindowKitTest, WindowCornerOffTheScreenIsRefused) {
  for (auto [row, col, flags] : {std::tuple{25, 0, 0}, std::tuple{0, 80, 0}, std::tuple{-1, 0, 0}, std::tuple{0, 0, 5}}) {
    ScriptedMachine m;
    WindowKit kit2(m);
    EXPECT_THROW(kit2.wn_open(static_cast<uint16_t>(flags), row, col, 5, 5, 0x71, 0x74), ProgramExit);
    EXPECT_EQ(m.standard_output(), "wns_savres called with a bad handle!!\n");
  }
}

}  // namespace
}  // namespace pagetwin
