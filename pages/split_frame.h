// The frame every page layout of the splitter runs in: the input read again, the
// odd and the even page file open for appending, the gutter, the page counter and
// the file that the next page goes to. The layouts' page loops share it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pages/split.h"
#include "platform/dos_file.h"
#include "screen/screen_context.h"

namespace pagetwin {

struct SplitFrame {
  SplitFrame(ScreenContext& screen, const SplitRequest& r) : s(screen), request(r), gutter(r.gutter) {}

  ScreenContext& s;
  const SplitRequest& request;
  DosTextReader input;
  FileStamp input_stamp;  // the input's size and time when the split began
  DosAppendWriter odd_file;
  DosAppendWriter even_file;
  std::string odd_name;
  std::string even_name;
  std::string_view gutter;
  int page_number = 0;  // pages started so far; the first page is page 1
  bool next_page_is_odd = true;
  std::string title;  // kept so that building a page's title allocates nothing
};

// How a page loop ended.
enum class LoopEnd {
  finished,       // the input is used up
  escaped,        // ESC at a page start
  write_failed,   // a page file reported a write error at a page start
};

// The start of a page, before anything of it is written: the ESC check, the page
// number, and the title naming the page and its file. Empty when the page may be
// written; otherwise how the loop ends.
std::optional<LoopEnd> start_page(SplitFrame& f);

// Writes one line as read to the odd file behind the gutter or to the even file as it is.
inline void write_page_line(SplitFrame& f, bool odd_page, std::string_view line) {
  if (odd_page) {
    // Two writes rather than one composed string: no copy of the line is made.
    f.odd_file.write(f.gutter);
    f.odd_file.write(line);
  } else {
    f.even_file.write(line);
  }
}

}  // namespace pagetwin
