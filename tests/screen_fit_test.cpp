#include "platform/screen_fit.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/window_kit.h"
#include "scripted_machine.h"

namespace pagetwin {
namespace {

TEST(ScreenFit, CentredOnALargerTerminalFoldedOnOneOf24Rows) {
  struct Case {
    int rows, cols;
    ScreenPlace place;
  };
  // clang-format off
  const Case cases[] = {
      {25, 80, {0, 0, 25, false}},
      {24, 80, {0, 0, 24, true}},
      {24, 100, {0, 10, 24, true}},
      {24, 79, {0, 0, 25, false}},  // too narrow as well: not folded, cut at the edges
      {23, 80, {0, 0, 25, false}},
      {26, 81, {0, 0, 25, false}},  // an odd cell over goes below and to the right
      {27, 82, {1, 1, 25, false}},
      {30, 100, {2, 10, 25, false}},
      {60, 200, {17, 60, 25, false}},
      {15, 60, {0, 0, 25, false}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows));
    EXPECT_EQ(place_screen(c.rows, c.cols), c.place);
  }
}

TEST(ScreenFit, OnlyTheStatusLinesRowMovesWhenFolded) {
  const ScreenPlace folded = place_screen(24, 80), whole = place_screen(25, 80);
  EXPECT_EQ(picture_row(24, folded), 23);
  EXPECT_EQ(picture_row(23, folded), 23);
  EXPECT_EQ(picture_row(0, folded), 0);
  EXPECT_EQ(picture_row(24, whole), 24);
}

// The run's frame drawn by the kit: the status line on row 24 and the main window
// over rows 0 to 23, as the run opens them.
class FoldTest : public ::testing::Test {
 protected:
  static constexpr uint8_t status_attr = 0x1F, border_attr = 0x1B;
  FoldTest() : kit(machine) {
    const WindowHandle status = kit.wn_open(WindowStyle::borderless, 24, 0, 80, 1, status_attr, 0);
    kit.wn_printf(status, "                 Press F1 for help, or ESC to end processing");
    kit.wn_open(WindowStyle::bordered, 0, 0, 78, 22, status_attr, border_attr);
  }
  VideoMemory folded() const {
    VideoMemory shown;
    compose_picture(machine.video(), place_screen(24, 80), shown.cells);
    return shown;
  }
  void expect_rows_above_kept(const VideoMemory& shown) const {
    for (int r = 0; r < 23; ++r)
      EXPECT_EQ(screen_row_text(shown, r, 0, 80), screen_row_text(machine.video(), r, 0, 80));
  }

  ScriptedMachine machine;
  WindowKit kit;
};

std::string repeat(uint8_t ch, int n) { return std::string(static_cast<size_t>(n), static_cast<char>(ch)); }

TEST_F(FoldTest, TheStatusLineReadsInTheMainWindowsBottomBorder) {
  const VideoMemory shown = folded();
  const std::string text = " Press F1 for help, or ESC to end processing ";
  EXPECT_EQ(screen_row_text(shown, 23, 0, 80), static_cast<char>(box::bottom_left) + repeat(box::horizontal, 15) +
                                                   text + repeat(box::horizontal, 18) +
                                                   static_cast<char>(box::bottom_right));
  // The words keep the status line's colours, the border its own.
  EXPECT_EQ(shown.at(23, 15).attr, border_attr);
  for (int c = 16; c < 16 + static_cast<int>(text.size()); ++c) EXPECT_EQ(shown.at(23, c).attr, status_attr) << c;
  EXPECT_EQ(shown.at(23, 61).attr, border_attr);
  expect_rows_above_kept(shown);

  // Unfolded, the picture is the video memory.
  VideoMemory whole;
  compose_picture(machine.video(), place_screen(25, 80), whole.cells);
  EXPECT_EQ(whole.cells, machine.video().cells);
}

TEST_F(FoldTest, AWindowReachingRow24LosesOnlyItsBottomBorder) {
  // The help pager's window: the whole screen, its prompt on the last inside row.
  const WindowHandle help = kit.wn_open(WindowStyle::bordered, 0, 0, 78, 23, 0x70, 0x70);
  kit.wn_puts(help, 22, 0, "Press Esc to leave, or PgDn for the next screen");
  const VideoMemory shown = folded();
  EXPECT_EQ(screen_row_text(shown, 23, 0, 80), screen_row_text(machine.video(), 23, 0, 80));
  EXPECT_EQ(screen_row_text(shown, 23, 1, 20), "Press Esc to leave, ");
  expect_rows_above_kept(shown);
}

TEST_F(FoldTest, TextOnRow23IsNotWrittenOver) {
  // Something other than a border stands above part of the status line's words.
  const WindowHandle over = kit.wn_open(WindowStyle::borderless, 23, 30, 10, 1, 0x70, 0);
  kit.wn_puts(over, 0, 0, "kept here");
  const VideoMemory shown = folded();
  EXPECT_EQ(screen_row_text(shown, 23, 0, 80), screen_row_text(machine.video(), 23, 0, 80));
}

}  // namespace
}  // namespace pagetwin
