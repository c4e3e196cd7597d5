/*
 * Draws bordered, overlapping text windows straight into the machine's video memory and takes them
 * away again. Opening saves the cells and the cursor beneath, paints the window and pushes its
 * record on a stack; closing writes the saved cells back and frees the record. The operations on
 * an open window first check the handle against that stack, and a bad one ends the program. Text
 * calls share the record's inside cursor, so formatted output goes on where the last write or
 * locate left it. The hardware cursor follows that position only while the window's sync flag is
 * on.
 */
#include "screen/window_kit.h"

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <string>

#include "platform/fault_plan.h"

namespace pagetwin {

namespace {

// Calls `visit(screen_row, screen_col, index)` for each cell of the window's outer
// rectangle that lies on the screen; `index` is the cell's place in `covered`.
template <typename Visit>
void each_covered_cell(const Window& w, Visit visit) {
  // The index also counts cells that lie off the screen, so saving and restoring agree on each
  // cell's place even when the window hangs over an edge.
  size_t index = 0;
  for (int r = 0; r < w.outer_height(); ++r)
    for (int c = 0; c < w.outer_width(); ++c, ++index)
      if (VideoMemory::inside(w.row + r, w.col + c)) visit(w.row + r, w.col + c, index);
}
}  // namespace

// Only the address counts: a copy of a live record elsewhere, a closed window or a
// null handle is not on the stack.
bool WindowKit::valid(WindowHandle w) const {
  if (w == nullptr) return false;
  return std::any_of(stack_.begin(), stack_.end(), [w](const auto& open) { return open.get() == w; });
}

// Does not return, so the callers use the handle right after their check without a branch for
// failure.
void WindowKit::bad_handle(const char* operation) {
  VideoMemory& video = machine_.video();
  video.blank(0, 0, VideoMemory::rows - 1, VideoMemory::cols - 1, 0x07);
  video.cursor = HardwareCursor{0, 0, true};
  machine_.teletype(std::string(operation) + " called with a bad handle!!\n");
  machine_.exit_program(3);
}

WindowHandle WindowKit::wn_open(WindowStyle style, int row, int col, int width, int height, uint16_t window_attr,
                                uint16_t border_attr) {
  const bool bordered = style != WindowStyle::borderless;
  const bool exploding = style == WindowStyle::exploding;
  // Only the outer top-left corner must be on the screen; the right and bottom edges may run past
  // it, and a zero width or height is accepted.
  if (!VideoMemory::inside(row, col) || width < 0 || height < 0) bad_handle("wns_savres");

  if (fault_due(machine_.fault_plan(), &FaultPlan::window_opens)) return nullptr;

  std::unique_ptr<Window> w;
  // The record and its cell buffer are allocated before any cell changes, so a failure here leaves
  // the screen as it was.
  try {
    w = std::make_unique<Window>();
    w->row = row;
    w->col = col;
    w->width = width;
    w->height = height;
    w->bordered = bordered;
    // The outer size depends on the border flag and the inside size, so those are set first. A
    // bordered window of 10 by 3 covers 12 by 5, which is 60 cells.
    w->covered.resize(static_cast<size_t>(w->outer_width()) * static_cast<size_t>(w->outer_height()));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  w->window_attr = window_attr;
  w->border_attr = border_attr;

  VideoMemory& video = machine_.video();
  // Cells and cursor must be saved before the first drawing step, or closing would bring back
  // parts of this window.
  each_covered_cell(*w, [&](int r, int c, size_t i) { w->covered[i] = video.at(r, c); });
  w->cursor_before = video.cursor;

  if (exploding) explode(*w);
  if (bordered) draw_border(*w);
  fill_inside(*w, 0, height - 1);
  video.cursor.shown = false;

  // Moving the pointer leaves the record where it is, so handles stay valid while the stack grows.
  stack_.push_back(std::move(w));
  machine_.screen_changed();
  return stack_.back().get();
}

void WindowKit::draw_border(const Window& w) {
  VideoMemory& video = machine_.video();
  const int top = w.row, bottom = w.row + w.outer_height() - 1;
  const int left = w.col, right = w.col + w.outer_width() - 1;
  const auto attr = static_cast<uint8_t>(w.border_attr);
  auto put = [&](int r, int c, uint8_t ch) { video.put(r, c, Cell{ch, attr}); };
  // The side runs leave out the corners, which are put in afterwards.
  for (int c = left + 1; c < right; ++c) {
    put(top, c, box::horizontal);
    put(bottom, c, box::horizontal);
  }
  for (int r = top + 1; r < bottom; ++r) {
    put(r, left, box::vertical);
    put(r, right, box::vertical);
  }
  put(top, left, box::top_left);
  put(top, right, box::top_right);
  put(bottom, left, box::bottom_left);
  put(bottom, right, box::bottom_right);
}

// Clears inside rows top..bottom of the window to its window attribute.
void WindowKit::fill_inside(const Window& w, int top, int bottom) {
  machine_.video().blank(w.inside_top() + top, w.inside_left(), w.inside_top() + bottom, w.inside_left() + w.width - 1,
                         static_cast<uint8_t>(w.window_attr));
}

// The exploding opening: a box grows from the window's centre to its outer edges,
// one row up and down and three columns left and right a step.
void WindowKit::explode(const Window& w) {
  VideoMemory& video = machine_.video();
  const int top = w.row, bottom = w.row + w.outer_height() - 1;
  const int left = w.col, right = w.col + w.outer_width() - 1;
  // For an outer box 12 wide and 5 high at 0,0 the start is row 2, column 5. The first step gives
  // rows 1 to 3 and columns 2 to 8, the second the full rows 0 to 4 and columns 0 to 11.
  int t = top + (bottom - top) / 2, b = t;
  int l = left + (right - left) / 2, r = l;
  while (t != top || b != bottom || l != left || r != right) {
    // Each side stops at its own outer edge, so the loop ends even when height and width need
    // different numbers of steps.
    t = std::max(t - 1, top);
    b = std::min(b + 1, bottom);
    l = std::max(l - 3, left);
    r = std::min(r + 3, right);
    // Blanking the inside wipes the side lines of the step before.
    video.blank(t + 1, l + 1, b - 1, r - 1, static_cast<uint8_t>(w.window_attr));
    const Cell side{box::vertical, static_cast<uint8_t>(w.border_attr)};
    for (int row = t; row <= b; ++row) {
      video.put(row, l, side);
      video.put(row, r, side);
    }
    machine_.animation_step();
  }
}

bool WindowKit::wn_close(WindowHandle w) {
  if (!valid(w)) bad_handle("wn_close");
  // Each window saved what lay beneath it when it opened, so closing a lower one first would paint
  // over those above it.
  assert(w == stack_.back().get() && "windows are closed last-opened-first");
  VideoMemory& video = machine_.video();
  each_covered_cell(*w, [&](int r, int c, size_t i) { video.put(r, c, w->covered[i]); });
  video.cursor = w->cursor_before;
  // This frees the record, so everything needed from it is read before, and the caller's handle is
  // dead afterwards.
  stack_.erase(std::find_if(stack_.begin(), stack_.end(), [w](const auto& p) { return p.get() == w; }));
  machine_.screen_changed();
  return true;
}

bool WindowKit::wn_title(WindowHandle w, std::string_view text) {
  if (!valid(w)) bad_handle("wn_title");
  const int outer = w->outer_width();
  const int length = static_cast<int>(text.size());
  if (length > outer) return false;
  VideoMemory& video = machine_.video();
  const auto attr = static_cast<uint8_t>(w->border_attr);
  // The title overwrites the top outer row. With an outer width of 12 and 5 characters it starts
  // at column 6 - 2 = 4, leaving 4 cells before it and 3 after.
  video.put_text(w->row, w->col + outer / 2 - length / 2, text, attr);
  video.cursor.shown = false;
  machine_.screen_changed();
  return true;
}

void WindowKit::put_text(Window& w, int row, int col, std::string_view text, uint16_t attr) {
  VideoMemory& video = machine_.video();
  if (row >= 0 && row < w.height && col >= 0) {
    // Text is cut at the inside's right edge: at column 7 of a width of 10, only 3 characters are
    // drawn.
    const int room = std::max(0, w.width - col);
    video.put_text(w.inside_top() + row, w.inside_left() + col, text.substr(0, static_cast<size_t>(room)),
                   static_cast<uint8_t>(attr));
  }
  // The cursor moves even when nothing was drawn. Its column stops at the width, one past the last
  // cell, which wn_printf takes as a full row.
  w.cur_row = row;
  w.cur_col = std::min(col + static_cast<int>(text.size()), w.width);
  follow_cursor(w);
  machine_.screen_changed();
}

bool WindowKit::wn_puts(WindowHandle w, int row, int col, std::string_view text) {
  if (!valid(w)) bad_handle("wn_puts");
  // The attribute is read from the record at each call, which is what lets a caller change it for
  // a single write.
  put_text(*w, row, col, text, w->window_attr);
  return true;
}

bool WindowKit::wn_putsa(WindowHandle w, int row, int col, std::string_view text, uint16_t attr) {
  if (!valid(w)) bad_handle("wn_putsa");
  put_text(*w, row, col, text, attr);
  return true;
}

bool WindowKit::wn_printf(WindowHandle w, const char* format, ...) {
  if (!valid(w)) bad_handle("wn_printf");
  char text[256];  // formatted output is cut at 255 characters
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (w->height <= 0 || w->width <= 0) return true;  // a window without inside shows no text

  VideoMemory& video = machine_.video();
  auto new_row = [&] {
    w->cur_col = 0;
    if (w->cur_row + 1 < w->height)
      ++w->cur_row;
    else
      scroll_up(*w);  // on the last inside row the inside scrolls up one row instead
  };
  for (const char* p = text; *p != '\0'; ++p) {
    const auto ch = static_cast<uint8_t>(*p);
    if (ch == '\n') {
      new_row();
    } else if (ch == '\r') {
      w->cur_col = 0;
    } else {
      // A full row breaks only when another character comes, so text that exactly fills the last
      // row does not scroll it. Without wrap the rest is dropped until a newline or carriage
      // return.
      if (w->cur_col >= w->width) {
        if (!w->wrap) continue;
        new_row();
      }
      if (w->cur_row < w->height && w->cur_col < w->width) {
        video.put(w->inside_top() + w->cur_row, w->inside_left() + w->cur_col,
                  Cell{ch, static_cast<uint8_t>(w->window_attr)});
        ++w->cur_col;
      }
    }
  }
  follow_cursor(*w);
  machine_.screen_changed();
  return true;
}

// Moves the inside's rows up one, the top row lost, and clears the bottom row.
void WindowKit::scroll_up(const Window& w) {
  VideoMemory& video = machine_.video();
  // Going from the top down, each row is read before it is overwritten.
  for (int r = 0; r + 1 < w.height; ++r)
    for (int c = 0; c < w.width; ++c) {
      const int row = w.inside_top() + r, col = w.inside_left() + c;
      if (VideoMemory::inside(row + 1, col)) video.put(row, col, video.at(row + 1, col));
    }
  fill_inside(w, w.height - 1, w.height - 1);
}

bool WindowKit::wn_clr(WindowHandle w) {
  if (!valid(w)) bad_handle("wn_clr");
  fill_inside(*w, 0, w->height - 1);
  w->cur_row = 0;
  w->cur_col = 0;
  follow_cursor(*w);
  machine_.screen_changed();
  return true;
}

bool WindowKit::wn_locate(WindowHandle w, int row, int col) {
  if (!valid(w)) bad_handle("wn_locate");
  // The position is stored unchecked; put_text and wn_printf do their own limiting when they
  // write.
  w->cur_row = row;
  w->cur_col = col;
  follow_cursor(*w);
  return true;
}

bool WindowKit::wn_wrap(WindowHandle w, bool on) {
  if (!valid(w)) bad_handle("wn_wrap");
  w->wrap = on;
  return true;
}

bool WindowKit::wn_sync(WindowHandle w, bool on) {
  if (!valid(w)) bad_handle("wn_sync");
  w->sync = on;
  if (w->sync)
    follow_cursor(*w);
  else
    machine_.video().cursor.shown = false;
  return true;
}

void WindowKit::follow_cursor(const Window& w) {
  if (!w.sync) return;
  // Inside positions become screen positions here. After a full row the cursor stands one cell
  // right of the inside.
  machine_.video().cursor = HardwareCursor{w.inside_top() + w.cur_row, w.inside_left() + w.cur_col, true};
}

bool WindowKit::wn_init() {
  if (started_) return false;
  started_ = true;
  saved_screen_.assign(machine_.video().cells.begin(), machine_.video().cells.end());
  saved_cursor_ = machine_.video().cursor;
  machine_.save_user_screen();
  return true;
}

bool WindowKit::wn_exit() {
  if (!started_) return false;
  started_ = false;
  // Only the picture and cursor go back; window records still on the stack stay there.
  std::copy(saved_screen_.begin(), saved_screen_.end(), machine_.video().cells.begin());
  machine_.video().cursor = saved_cursor_;
  machine_.restore_user_screen();
  return true;
}

void close_window(WindowKit& kit, WindowHandle& slot) {
  // The slot must hold an open window: a null or dead handle ends the program in wn_close.
  kit.wn_close(slot);
  slot = nullptr;
}

}  // namespace pagetwin
