// The one rule by which a printer makes sheets of a page file, whatever layout wrote
// it: 66 line feeds or a formfeed end a sheet (a formfeed even on an empty sheet),
// and after the last end a sheet is printed only if some byte other than a carriage
// return follows. Every count of pages and sheets holds to it: appending, the end
// checks, the page index that printing sends pages from, and the print summary.
#pragma once

#include <string_view>

#include "platform/text.h"

namespace pagetwin {

inline constexpr int sheet_lines = 66;

// One byte of a page file: true when it ends the sheet it stands on. `lines` counts
// the line feeds on the sheet that is open, and starts again at 0 on the next.
constexpr bool byte_ends_sheet(char ch, int& lines) {
  if (ch == formfeed || (ch == '\n' && ++lines == sheet_lines)) {
    lines = 0;
    return true;
  }
  return false;
}

// The sheets of a page file, taken a block at a time.
struct SheetCount {
  long sheets = 0;          // ended by a formfeed or a 66th line feed
  int lines = 0;            // line feeds on the sheet still open
  bool line_begun = false;  // a byte but a carriage return follows the last line feed

  constexpr void take(std::string_view block) {
    for (const char ch : block) {
      if (byte_ends_sheet(ch, lines)) {
        ++sheets;
        line_begun = false;
      } else if (ch == '\n') {
        line_begun = false;
      } else if (ch != '\r') {
        line_begun = true;
      }
    }
  }
  // The lines on the last sheet, which a printer has not ended yet.
  constexpr int lines_on_open_sheet() const { return lines; }
  constexpr bool sheet_begun() const { return lines > 0 || line_begun; }
  constexpr long total() const { return sheets + (sheet_begun() ? 1 : 0); }
};

}  // namespace pagetwin
