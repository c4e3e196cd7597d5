// The odd/even page splitter: the odd pages of the input go to NAME.1ST behind the
// gutter, the even pages to NAME.2ND.
#pragma once

namespace pagetwin {

struct Program;

enum SplitResult : int {
  split_done = 0,     // finished; files and progress window closed
  split_escaped = 1,  // ESC at a page start: the run ends at once
  split_failed = 2,   // a file could not be used; a message window said why
};

int split_pages(Program& p);

}  // namespace pagetwin
