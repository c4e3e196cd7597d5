// The odd/even page splitter: the odd pages of the input go to NAME.1ST behind the
// gutter, the even pages to NAME.2ND.
#pragma once

#include <string>

#include "screen/screen_context.h"

namespace pagetwin {

// How the input is divided into pages, with the run's layout numbers.
enum class Layout {
  none = 0,       // no page files: the sample had too few formfeeds
  fixed = 1,      // 66-line pages as they stand, blank lines between them
  numbered = 2,   // pages of `lines_per_page` text lines, filled to 66 with a footer
  formfeeds = 3,  // the input's own formfeeds end its pages
};

struct SplitRequest {
  std::string typed_name;  // the input exactly as typed; the page files are named after it
  std::string gutter;      // put in front of every line of an odd page
  Layout layout = Layout::none;
  int lines_per_page = 58;  // text lines of a numbered page
};

enum class SplitResult {
  done,     // finished; files and progress window closed
  escaped,  // ESC at a page start: the run ends at once
  failed,   // a file could not be used; a message window said why
};

struct SplitOutcome {
  SplitResult result = SplitResult::done;
  int pages = 0;  // pages started, odd and even together
};

// Writes the page files of the request, with the progress box and, where a file
// cannot be used, a message window in the screen context.
SplitOutcome split_pages(ScreenContext& s, const SplitRequest& request);

}  // namespace pagetwin
