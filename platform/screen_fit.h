// Where the 80 x 25 video memory stands on a terminal of another size, and what the
// terminal then shows. On a larger terminal the screen is centred. On one of exactly
// 24 rows it is folded: rows 0 to 22 as they are, and row 23 with the text of row 24
// set into it, so that the status line reads inside the main window's bottom border
// and a window that reaches row 24 loses only its bottom border. Pure functions:
// the terminal machine draws what they give.
#pragma once

#include <array>

#include "platform/video.h"

namespace pagetwin {

// The fewest rows a terminal may have: 25, or 24 folded.
inline constexpr int fewest_terminal_rows = VideoMemory::rows - 1;

struct ScreenPlace {
  int top = 0, left = 0;         // the terminal cell of video cell (0, 0)
  int rows = VideoMemory::rows;  // the rows of the picture: 25, or 24 folded
  bool folded = false;
  bool operator==(const ScreenPlace&) const = default;
};

// The place on a terminal of `rows` x `cols`. A terminal smaller than 80 x 24 (after a
// resize) gets the whole screen from its top-left corner, cut at its edges.
ScreenPlace place_screen(int rows, int cols);

// What the terminal shows, row by row over 80 columns; rows past place.rows are unused.
using Picture = std::array<Cell, VideoMemory::rows * VideoMemory::cols>;
void compose_picture(const VideoMemory& video, const ScreenPlace& place, Picture& out);

// The picture row that shows video row `row`.
int picture_row(int row, const ScreenPlace& place);

}  // namespace pagetwin
