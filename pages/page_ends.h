// The page ends of a split's two page files, and the cut back to a whole pair of
// pages at an early end: the splitter's pairing rule, on top of the writers' sizes.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/page_file_writer.h"

namespace pagetwin {

// The page ends that a split's two files share, one at each page start, and the
// pages each file held there. At an early end (a signal, Esc, a write error, a
// file-size limit) both files are cut back to the last of them that both hold on
// disk: whole pages, the odd file level with the even one or a page ahead. Only the
// ends that may still be cut back to are kept.
class PageEnds {
 public:
  PageEnds(PageFileWriter& odd, PageFileWriter& even) : odd_(odd), even_(even) {}
  struct Kept {
    int odd_pages = 0;
    int even_pages = 0;
    // Why a file could not be cut back (an errno value), which may then end inside
    // a page; 0 when both were.
    int cut_error = 0;
  };
  // What both files have taken so far ends a page; `odd_pages` and `even_pages` are
  // the pages of this split they then hold.
  void mark(int odd_pages, int even_pages);
  // Writes out what both files hold, then cuts both back to the last page end that
  // both have on disk; the pages they keep, and whether the cut could be made.
  Kept cut_back();

 private:
  struct End {
    uint64_t odd = 0, even = 0;
    int odd_pages = 0, even_pages = 0;
  };
  PageFileWriter& odd_;
  PageFileWriter& even_;
  std::deque<End> ends_{End{}};
};

}  // namespace pagetwin
