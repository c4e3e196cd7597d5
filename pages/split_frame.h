// The frame every page layout of the splitter runs in: the input read again, the
// odd and the even page file open for appending, the gutter, the page counter and
// the file that the next page goes to. The layouts' page loops share it.
#pragma once

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "pages/page_geometry.h"
#include "pages/split.h"
#include "pages/work_observer.h"
#include "platform/columns.h"
#include "platform/line_reader.h"

namespace pagetwin {

struct SplitFrame {
  SplitFrame(WorkObserver& o, const SplitRequest& r)
      : observer(o), request(r), input(r.pipe != nullptr ? *r.pipe : own_input), gutter(r.gutter) {}
  // A split left by unwinding (an exit signal) ends on whole pages, and says so.
  ~SplitFrame() {
    if (!odd_file.is_open() && !even_file.is_open()) return;
    const PageEnds::Kept kept = page_ends.cut_back();
    if (std::uncaught_exceptions() > 0) ended_early(kept);
  }
  void ended_early(const PageEnds::Kept& kept) const {
    if (request.early_end != nullptr) *request.early_end = EarlyEnd{true, kept};
  }
  SplitFrame(const SplitFrame&) = delete;
  SplitFrame& operator=(const SplitFrame&) = delete;

  // The input, read to its end, closes: its stamp and what a Ctrl-Z left out are
  // taken while it is open.
  void close_input_at_end() {
    if (!input.is_open()) return;
    input_stamp_at_end = input.stamp();
    control_z_cut = input.control_z_cut();
    input.close();
  }

  WorkObserver& observer;
  const SplitRequest& request;
  LineReader own_input;
  LineReader& input;                         // own_input opened again, or the request's pipe
  FileStamp input_stamp;                     // the input's size and time when the split began
  FileStamp input_stamp_at_end;              // the same when the input was closed at its end, before the finish
  std::optional<ControlZCut> control_z_cut;  // what a Ctrl-Z that ended the input left out
  PageFileWriter odd_file;
  PageFileWriter even_file;
  PageEnds page_ends{odd_file, even_file};
  std::string odd_name;
  std::string even_name;
  std::string_view gutter;
  int page_number = 0;     // pages started so far; the first page is page 1
  int pages_left_out = 0;  // started, but empty at the input's end: not written
  bool next_page_is_odd = true;
  // Formfeed pages: the page file holds bytes after its last formfeed, a sheet that
  // this run's first page must not run on.
  bool odd_sheet_open = false;
  bool even_sheet_open = false;
  std::string expanded;              // an odd-page line with its tabs written as spaces
  FormfeedPageLengths page_lengths;  // of formfeed pages
  // Where the formfeed page loop takes over at a line whose formfeed opens a page:
  // the page before it, written but for its end, and its lines.
  struct FormfeedPageBefore {
    bool open = false;
    int lines = 0;
  } formfeed_page_before;

  // The columns of a piece of a long line on an odd or an even page: with the gutter
  // in front of it, a piece fills a row at most.
  size_t line_limit(bool odd_page) const {
    const size_t room = gutter.size() < row_columns ? row_columns - gutter.size() : 0;
    return odd_page ? std::min(max_line_length, room) : max_line_length;
  }
};

// How a page loop ended.
enum class LoopEnd {
  finished,      // the input is used up
  escaped,       // the observer stopped it at a page start
  write_failed,  // a page file reported a write error at a page start
};

// The start of a page, before anything of it is written: the observer asked whether
// to stop, the page number, the observer told of the page and its file, and the
// reader set to cut long lines for the page (a line read before this, for the page,
// is read again: LineReader::read_again). Empty
// when the page may be written; otherwise how the loop ends.
std::optional<LoopEnd> start_page(SplitFrame& f);

// Writes one line as read to the odd file behind the gutter, its tabs written as the
// spaces up to their stops so that the gutter moves the whole line and nothing else,
// or to the even file as it is, tabs and all.
// The line's width on paper goes to the input's tally of widths.
inline void write_page_line(SplitFrame& f, bool odd_page, std::string_view line) {
  const size_t width = (odd_page ? f.gutter.size() : 0) + line_columns(line) - (line.ends_with('\n') ? 1 : 0);
  f.input.widths().note(width, f.input.line_number());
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
