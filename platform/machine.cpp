#include "platform/machine.h"

#include <algorithm>
#include <chrono>

namespace pagetwin {

Clock& steady_clock() {
  struct Steady : Clock {
    double seconds() override {
      return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
  };
  static Steady clock;
  return clock;
}

void Machine::teletype(std::string_view text) {
  on_standard_output(text);
  HardwareCursor& cur = video_.cursor;
  for (char byte : text) {
    const auto ch = static_cast<uint8_t>(byte);
    if (ch == '\r') {
      cur.col = 0;
      continue;
    }
    if (ch == '\n') {
      // Text output turns a line feed into CR LF.
      cur.col = 0;
      ++cur.row;
    } else if (ch == 7) {
      bell();
      continue;
    } else {
      video_.at(cur.row, cur.col).ch = ch;
      if (++cur.col == VideoMemory::cols) {
        cur.col = 0;
        ++cur.row;
      }
    }
    if (cur.row == VideoMemory::rows) {
      // Scroll the whole screen up one row; the new bottom row takes the attribute
      // of the cell the cursor stood on, as the BIOS teletype does.
      const uint8_t attr = video_.at(VideoMemory::rows - 1, 0).attr;
      std::copy(video_.cells.begin() + VideoMemory::cols, video_.cells.end(), video_.cells.begin());
      video_.blank(VideoMemory::rows - 1, 0, VideoMemory::rows - 1, VideoMemory::cols - 1, attr);
      cur.row = VideoMemory::rows - 1;
    }
  }
  screen_changed();
}

}  // namespace pagetwin
