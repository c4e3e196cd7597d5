// The frame every page layout of the splitter runs in: the input read again, the
// odd and the even page file open for appending, the gutter, the page counter and
// the file that the next page goes to. The layouts' page loops share it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pages/split.h"
#include "pages/work_observer.h"
#include "platform/columns.h"
#include "platform/dos_file.h"

namespace pagetwin {

struct SplitFrame {
  SplitFrame(WorkObserver& o, const SplitRequest& r) : observer(o), request(r), gutter(r.gutter) {}
  // A split left by unwinding (an exit signal) ends on whole pages.
  ~SplitFrame() {
    if (odd_file.is_open() || even_file.is_open()) page_ends.cut_back();
  }
  SplitFrame(const SplitFrame&) = delete;
  SplitFrame& operator=(const SplitFrame&) = delete;

  WorkObserver& observer;
  const SplitRequest& request;
  DosTextReader input;
  FileStamp input_stamp;  // the input's size and time when the split began
  DosAppendWriter odd_file;
  DosAppendWriter even_file;
  PageEnds page_ends{odd_file, even_file};
  std::string odd_name;
  std::string even_name;
  std::string_view gutter;
  int page_number = 0;  // pages started so far; the first page is page 1
  int pages_left_out = 0;  // started, but empty at the input's end: not written
  bool next_page_is_odd = true;
  std::string expanded;  // an odd-page line with its tabs written as spaces
};

// How a page loop ended.
enum class LoopEnd {
  finished,      // the input is used up
  escaped,       // the observer stopped it at a page start
  write_failed,  // a page file reported a write error at a page start
};

// The start of a page, before anything of it is written: the observer asked whether
// to stop, the page number, and the observer told of the page and its file. Empty
// when the page may be written; otherwise how the loop ends.
std::optional<LoopEnd> start_page(SplitFrame& f);

// Writes one line as read to the odd file behind the gutter, its tabs written as the
// spaces up to their stops so that the gutter moves the whole line and nothing else,
// or to the even file as it is, tabs and all.
inline void write_page_line(SplitFrame& f, bool odd_page, std::string_view line) {
  if (!odd_page) {
    f.even_file.write(line);
    return;
  }
  // Two writes rather than one composed string: a line without tabs is not copied.
  f.odd_file.write(f.gutter);
  if (line.find('\t') == std::string_view::npos) {
    f.odd_file.write(line);
    return;
  }
  f.expanded.clear();
  append_tabs_expanded(line, f.expanded);
  f.odd_file.write(f.expanded);
}

}  // namespace pagetwin
