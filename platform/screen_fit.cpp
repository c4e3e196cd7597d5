#include "platform/screen_fit.h"

#include <algorithm>

namespace pagetwin {

namespace {

constexpr int last_row = VideoMemory::rows - 1;    // the status line's row
constexpr int border_row = VideoMemory::rows - 2;  // the main window's bottom border

// A line-drawing character of code page 437: a border.
bool is_line(const Cell& c) { return c.ch >= 0xB3 && c.ch <= 0xDA; }
bool is_blank(const Cell& c) { return c.ch == ' ' || c.ch == 0 || c.ch == 0xFF; }
bool is_text(const Cell& c) { return !is_line(c) && !is_blank(c); }

// Sets each stretch of text of the last row into the row above it, with the blank on
// either side, where the row above holds only borders and blanks beneath it. The
// stretch runs from text to text over single blanks: the words of one line.
void fold_last_row(const VideoMemory& video, Cell* above) {
  const Cell* below = &video.at(last_row, 0);
  constexpr int cols = VideoMemory::cols;
  int c = 0;
  while (c < cols) {
    if (!is_text(below[c])) {
      ++c;
      continue;
    }
    int end = c + 1;  // one past the stretch's last text cell
    while (end < cols && (is_text(below[end]) || (end + 1 < cols && is_blank(below[end]) && is_text(below[end + 1]))))
      ++end;
    const int from = c > 0 && is_blank(below[c - 1]) ? c - 1 : c;
    const int to = end < cols && is_blank(below[end]) ? end + 1 : end;
    const bool over_borders =
        std::all_of(above + from, above + to, [](const Cell& a) { return is_line(a) || is_blank(a); });
    if (over_borders) std::copy(below + from, below + to, above + from);
    c = end;
  }
}

}  // namespace

ScreenPlace place_screen(int rows, int cols) {
  ScreenPlace place;
  place.folded = rows == fewest_terminal_rows && cols >= VideoMemory::cols;
  if (place.folded) place.rows = fewest_terminal_rows;
  if (rows >= place.rows) place.top = (rows - place.rows) / 2;
  if (cols >= VideoMemory::cols) place.left = (cols - VideoMemory::cols) / 2;
  return place;
}

void compose_picture(const VideoMemory& video, const ScreenPlace& place, Picture& out) {
  out = video.cells;
  if (place.folded) fold_last_row(video, &out[VideoMemory::index(border_row, 0)]);
}

int picture_row(int row, const ScreenPlace& place) { return place.folded && row == last_row ? border_row : row; }

}  // namespace pagetwin
