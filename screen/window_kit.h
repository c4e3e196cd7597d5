// The text-window kit: bordered, overlapping windows over the video memory. Each
// open window owns a copy of the cells it covers and the cursor as it was; closing
// writes them back, so closing last-opened-first restores the screen exactly.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace pagetwin {

// How a window opens: with a border drawn at once, with a border that grows from the
// window's centre, or without a border.
enum class WindowStyle : uint8_t { bordered, exploding, borderless };

namespace box {
inline constexpr uint8_t top_left = 201, top_right = 187, bottom_left = 200, bottom_right = 188;
inline constexpr uint8_t horizontal = 205, vertical = 186;
}  // namespace box

// A window record. The kit tells a live one from a closed or foreign one by its
// address alone: a handle is valid while it is on the kit's stack of open windows.
struct Window {
  int row = 0, col = 0;       // outer top-left corner
  int width = 0, height = 0;  // inside size
  bool bordered = true;
  // The program changes these two directly for bright writes.
  uint16_t window_attr = 0;
  uint16_t border_attr = 0;
  int cur_row = 0, cur_col = 0;  // text cursor, inside position
  bool wrap = false;
  bool sync = false;
  std::vector<Cell> covered;     // the cells beneath, row by row over the outer rectangle
  HardwareCursor cursor_before;  // the hardware cursor when the window was opened

  int outer_width() const { return bordered ? width + 2 : width; }
  int outer_height() const { return bordered ? height + 2 : height; }
  int inside_top() const { return bordered ? row + 1 : row; }
  int inside_left() const { return bordered ? col + 1 : col; }
};

using WindowHandle = Window*;

class WindowKit {
 public:
  explicit WindowKit(Machine& machine) : machine_(machine) {}
  WindowKit(const WindowKit&) = delete;
  WindowKit& operator=(const WindowKit&) = delete;

  // The open-window operation. Null, with nothing drawn, when no memory is left.
  WindowHandle wn_open(WindowStyle style, int row, int col, int width, int height, uint16_t window_attr,
                       uint16_t border_attr);
  // True when done; a title wider than the window is not written and gives false.
  bool wn_close(WindowHandle w);
  bool wn_title(WindowHandle w, std::string_view text);
  bool wn_puts(WindowHandle w, int row, int col, std::string_view text);
  bool wn_putsa(WindowHandle w, int row, int col, std::string_view text, uint16_t attr);
  bool wn_printf(WindowHandle w, const char* format, ...) __attribute__((format(printf, 3, 4)));
  bool wn_clr(WindowHandle w);
  bool wn_locate(WindowHandle w, int row, int col);
  bool wn_wrap(WindowHandle w, bool on);
  bool wn_sync(WindowHandle w, bool on);

  // Start-up saves the whole screen and the cursor; shut-down puts them back. Each
  // gives false, doing nothing, when the kit is already in that state.
  bool wn_init();
  bool wn_exit();

  // 0: every screen access as through the BIOS (the machine repaints whole frames);
  // 1: direct video output. The picture is the same either way.
  void set_output_method(int method) {
    output_method_ = method;
    machine_.set_output_method(method);
  }
  int output_method() const { return output_method_; }

  size_t open_windows() const { return stack_.size(); }
  // Whether `w` is a window that is open now.
  bool is_open(WindowHandle w) const { return valid(w); }
  WindowHandle topmost() const { return stack_.empty() ? nullptr : stack_.back().get(); }

 private:
  bool valid(WindowHandle w) const;
  [[noreturn]] void bad_handle(const char* operation);
  void draw_border(const Window& w);
  void fill_inside(const Window& w, int top, int bottom);
  void explode(const Window& w);
  void put_text(Window& w, int row, int col, std::string_view text, uint16_t attr);
  void scroll_up(const Window& w);
  void follow_cursor(const Window& w);

  Machine& machine_;
  int output_method_ = 1;
  std::vector<std::unique_ptr<Window>> stack_;
  bool started_ = false;
  std::vector<Cell> saved_screen_;
  HardwareCursor saved_cursor_;
};

// Closes the window in `slot` and clears the slot, so that no handle of a closed
// window is kept where the next one is looked for.
void close_window(WindowKit& kit, WindowHandle& slot);

}  // namespace pagetwin
