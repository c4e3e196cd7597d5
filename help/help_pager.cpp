#include "help/help_pager.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <vector>

#include "run/program.h"

namespace pagetwin {

namespace {
constexpr uint8_t scan_esc = 1;
constexpr uint8_t scan_pgup = 73;
constexpr int prompt_row = 22;

// A bright write: bit 3 of the window attribute set for this one wn_puts.
void bright_puts(WindowKit& kit, WindowHandle w, int row, int col, std::string_view text) {
  const uint16_t before = w->window_attr;
  w->window_attr = before | 0x08;
  kit.wn_puts(w, row, col, text);
  w->window_attr = before;
}

// Closes the topic window and puts the cursor where the topic found it.
void leave_topic(Program& p) {
  HelpState& h = p.help;
  p.kit.wn_close(h.help_window);
  h.help_window = nullptr;
  HardwareCursor& cursor = p.machine.video().cursor;
  cursor.row = h.help_cursor.row;
  cursor.col = h.help_cursor.col;
}
}  // namespace

int help_read_page(Program& p, int32_t offset) {
  HelpState& h = p.help;
  assert(h.help_lines.size() >= static_cast<size_t>(help_screen_lines));
  h.screen_end = 0;
  h.topic_end = 0;
  // An offset before the start, like one past the end, reads as an empty last screen.
  if (!h.help_text.seek(offset)) {
    h.topic_end = 1;
    return 0;
  }
  std::string line;
  int count = 0;
  for (;;) {
    const long line_start = h.help_text.tell();
    if (!h.help_text.read_line(line, help_read_max)) {
      h.topic_end = 1;  // the file ended before a marker: so did the topic
      return count;
    }
    h.screen_end = line == screen_marker ? 1 : 0;
    h.topic_end = line == topic_marker ? 1 : 0;
    if (h.screen_end != 0 || h.topic_end != 0) return count;
    if (count == help_screen_lines) {
      // A full screen with no marker after it: the screen ends here and the next one
      // begins with this line, so nothing is hidden behind the prompt.
      h.help_text.seek(line_start);
      h.screen_end = 1;
      return count;
    }
    std::string& stored = h.help_lines[count++];
    stored = line;
    stored.erase(std::remove_if(stored.begin(), stored.end(), [](char c) { return c == '\r' || c == '\n'; }),
                 stored.end());
  }
}

void help_pager(Program& p, int32_t offset) {
  HelpState& h = p.help;
  WindowKit& kit = p.kit;
  // Where each screen shown so far began; going back reads that screen again.
  std::vector<int32_t> history{offset};
  size_t n = 0;
  int32_t start = offset;
  for (;;) {
    const int count = help_read_page(p, start);
    for (int i = 0; i < count; ++i) kit.wn_puts(h.help_window, i, 0, h.help_lines[i]);
    bright_puts(kit, h.help_window, prompt_row, 0, h.topic_end != 0 ? last_screen_prompt : next_screen_prompt);

    const uint8_t scan = scan_code(p.machine.take_key());
    if (scan == scan_esc) break;
    if (scan == scan_pgup) {
      if (n == 0) break;
      start = history[--n];
      h.topic_end = 0;
      h.screen_end = 1;  // the earlier screen is drawn into a cleared window
    } else {
      start = static_cast<int32_t>(h.help_text.tell());
      if (++n < history.size())
        history[n] = start;
      else
        history.push_back(start);  // no fixed limit: a topic may have any number of screens
    }
    if (h.screen_end != 0) kit.wn_clr(h.help_window);
    if (h.topic_end != 0) break;
  }
  leave_topic(p);
}

}  // namespace pagetwin
