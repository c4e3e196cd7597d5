#include "help/help_pager.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <vector>

#include "screen/screen_table.h"

namespace pagetwin {

namespace {
constexpr int prompt_row = 22;

// Closes the topic window and puts the cursor where the topic found it.
void leave_topic(ScreenContext& s, HelpState& h) {
  s.kit.wn_close(h.help_window);
  h.help_window = nullptr;
  HardwareCursor& cursor = s.machine.video().cursor;
  cursor.row = h.help_cursor.row;
  cursor.col = h.help_cursor.col;
}
}  // namespace

int help_read_page(HelpState& h, int32_t offset) {
  assert(h.help_lines.size() >= static_cast<size_t>(help_screen_lines));
  h.screen_end = false;
  h.topic_end = false;
  // An offset before the start, like one past the end, reads as an empty last screen.
  if (!h.help_text.seek(offset)) {
    h.topic_end = true;
    return 0;
  }
  std::string line;
  int count = 0;
  for (;;) {
    const long line_start = h.help_text.tell();
    if (!h.help_text.read_line(line, help_read_max)) {
      h.topic_end = true;  // the file ended before a marker: so did the topic
      return count;
    }
    h.screen_end = line == screen_marker;
    h.topic_end = line == topic_marker;
    if (h.screen_end || h.topic_end) return count;
    if (count == help_screen_lines) {
      // A full screen with no marker after it: the screen ends here and the next one
      // begins with this line, so nothing is hidden behind the prompt.
      h.help_text.seek(line_start);
      h.screen_end = true;
      return count;
    }
    std::string& stored = h.help_lines[count++];
    stored = line;
    stored.erase(std::remove_if(stored.begin(), stored.end(), [](char c) { return c == '\r' || c == '\n'; }),
                 stored.end());
  }
}

void help_pager(ScreenContext& s, HelpState& h, int32_t offset) {
  WindowKit& kit = s.kit;
  // Where each screen shown so far began; going back reads that screen again.
  std::vector<int32_t> history{offset};
  size_t n = 0;
  int32_t start = offset;
  for (;;) {
    const int count = help_read_page(h, start);
    for (int i = 0; i < count; ++i) kit.wn_puts(h.help_window, i, 0, h.help_lines[i]);
    bright_puts(kit, h.help_window, prompt_row, 0, h.topic_end ? last_screen_prompt : next_screen_prompt);

    const uint16_t key_word = s.machine.take_key();
    if (is_escape(key_word)) break;
    if (is_page_up(key_word)) {
      if (n == 0) break;
      start = history[--n];
      h.topic_end = false;
      h.screen_end = true;  // the earlier screen is drawn into a cleared window
    } else {
      start = static_cast<int32_t>(h.help_text.tell());
      if (++n < history.size())
        history[n] = start;
      else
        history.push_back(start);  // no fixed limit: a topic may have any number of screens
    }
    if (h.screen_end) kit.wn_clr(h.help_window);
    if (h.topic_end) break;
  }
  leave_topic(s, h);
}

}  // namespace pagetwin
