// The odd/even page splitter: the odd pages of the input go to NAME.1ST behind the
// gutter, the even pages to NAME.2ND.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pages/page_ends.h"
#include "pages/page_geometry.h"
#include "pages/work_observer.h"
#include "platform/line_reader.h"

namespace pagetwin {

// How the input is divided into pages, with the run's layout numbers.
enum class Layout {
  none = 0,       // no page files: the sample had too few formfeeds
  fixed = 1,      // 66-line pages as they stand, blank lines between them
  numbered = 2,   // pages of `lines_per_page` text lines, filled to 66 with a footer
  formfeeds = 3,  // the input's own formfeeds end its pages
};

// What the page files kept of a split that Esc or an exit signal ended early. An
// exit signal unwinds past the split's outcome, so the split leaves this where its
// caller asked.
struct EarlyEnd {
  bool ended = false;
  PageEnds::Kept kept;
};

struct SplitRequest {
  std::string typed_name;  // the input exactly as typed; the page files are named after it
  std::string gutter;      // put in front of every line of an odd page
  Layout layout = Layout::none;
  int lines_per_page = numbered_text_lines;  // text lines of a numbered page
  std::string output_dir{};                  // where the page files go; empty: beside the input as typed
  bool replace = false;                      // existing page files are emptied first instead of appended to
  bool formfeeds = false;                    // in layouts 1 and 2 end each page with a formfeed
  // A pipe that the sample was read from, to be read again from its start instead of
  // opening typed_name; the page files are then named after page_name.
  LineReader* pipe = nullptr;
  std::string page_name{};
  EarlyEnd* early_end = nullptr;  // where an early end tells what the page files kept; null: nowhere
  // The threads that turn pages of layouts 1 and 2: 0 follows the cores (8 at most)
  // for an input of 4 MiB or more; 1 turns every page on the calling thread. The
  // page files are the same either way.
  int threads = 0;

  // What the page files are named after.
  const std::string& named() const { return page_name.empty() ? typed_name : page_name; }
};

enum class SplitResult {
  done,     // finished; files closed
  escaped,  // the observer stopped it at a page start (ESC): the run ends at once
  failed,   // a file could not be used; the failure says why
};

// What kept the page files from being written whole. Each failure has its row in
// the run's failure catalogue (run/split_failures.cpp), in this order.
enum class SplitFailure {
  none,
  cannot_reopen,          // the input could not be opened again; nothing written
  cannot_read,            // the input could not be read to its end; the page files are incomplete
  input_is_page_file,     // the input is one of its own page files; nothing written
  page_files_are_one,     // both page names reach one file; nothing written
  cannot_open_page_file,  // a page file could not be opened, created or emptied; nothing written
  cannot_write,           // a page file could not be written; the page files are incomplete
  page_file_not_plain,    // a page file's name is a link, a directory, a FIFO, a socket or a device; nothing written
  page_file_busy,         // another run is writing a page file; nothing written
  page_file_cut_short,    // a page file ends inside a line or a page; nothing appended
  input_changed,          // the input's size or time changed during the split; the pages may not match it
  cannot_read_sample,     // the input could not be read while it was sampled; no verdict, nothing written
  page_files_unpaired,    // the odd file holds neither as many pages as the even one nor one more; nothing written
  cannot_cut_back,        // a page file could not be written, nor cut back to whole pages: they may not pair
  end_of_failures,        // not a failure: every failure stands above it
};

// Formfeed pages longer than a sheet, which a printer at 6 lines an inch runs onto
// more sheets than the pairing counts: the longest page this run wrote, in lines as
// printed (a piece of a long line is one), and which page it was; the pages longer
// than 66 lines and the first of them; the lines per inch, 8 at most, at which 11
// inches hold the longest page (0 when none does: numbered pages then fit).
struct FormfeedPageLengths {
  int longest = 0;
  int longest_page = 0;
  int over_sheet = 0;
  int first_over_sheet = 0;
  int lines_per_inch = 6;

  void note(int lines, int page);
};
inline constexpr int sheet_inches = 11;
inline constexpr int max_lines_per_inch = 8;

struct SplitOutcome {
  SplitResult result = SplitResult::done;
  std::string odd_name;  // the page files' names, as the request made them
  std::string even_name;
  int pages = 0;  // pages written, odd and even together (not an empty formfeed page at the end)
  SplitFailure failure = SplitFailure::none;
  std::string failed_file;  // the file the failure is about
  std::string reason;       // the system's reason, where it gave one
  LineWidths widths;        // of every line written, gutter included
  // A Ctrl-Z that ended the input before text: where, and what it left out (a file only).
  std::optional<ControlZCut> control_z_cut;
  // What the page files held before this run's pages (both 0 when they were new or
  // replaced), and what was put behind it so that this run's pages start a sheet of
  // their own: empty lines that completed a short last page, and a blank page in the
  // even file when the odd file held one page more.
  long odd_pages_before = 0;
  long even_pages_before = 0;
  int odd_lines_completed = 0;
  int even_lines_completed = 0;
  bool blank_page = false;
  // After Esc or a write error, the pages of this run that each file kept: whole
  // pages, the odd file level with the even one or a page ahead.
  PageEnds::Kept kept;
  // Formfeed pages (layout 3): how long they ran. Under --layout=formfeeds, over_sheet
  // counts the pages that no formfeed ended within 66 lines.
  FormfeedPageLengths page_lengths;
};

// Writes the page files of the request, telling the observer of every page.
SplitOutcome split_pages(WorkObserver& observer, const SplitRequest& request);

// The outcome of a split that failed before or while it wrote: `failure`, about the
// file `file`, with the system's `reason` where it gave one.
SplitOutcome failed_split(SplitFailure failure, const std::string& file, std::string_view reason = {});

}  // namespace pagetwin
