#include "pages/split.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <utility>

#include "pages/page_files.h"
#include "pages/page_names.h"
#include "pages/split_formfeed.h"
#include "pages/split_frame.h"
#include "pages/split_parallel.h"
#include "platform/text.h"

namespace pagetwin {

namespace {

// Notes in `out` that the split failed with `failure`, about the file `name`.
void report_failure(SplitOutcome& out, SplitFailure failure, const std::string& name, std::string_view reason = {}) {
  out.result = SplitResult::failed;
  out.failure = failure;
  out.failed_file = name;
  out.reason = reason;
}

// A page file that this run created and has not written to is taken away again, so
// that a run that wrote no page leaves nothing behind; the file is closed either way.
// Only under this run's lock, and before the lock goes with the close: a file that
// another run has locked is that run's now.
void discard_if_created_empty(PageFileWriter& file, const std::string& name) {
  if (file.created() && file.locked() && file.flush()) {  // what the buffer still holds goes out first
    struct stat st {};
    if (lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 &&
        FileIdentity{st.st_dev, st.st_ino, true} == file.identity())
      unlink(name.c_str());
  }
  file.close();
}

void discard_new_page_files(SplitFrame& f) {
  discard_if_created_empty(f.odd_file, f.odd_name);
  discard_if_created_empty(f.even_file, f.even_name);
}

// Writes `count` empty lines to the page's file.
void write_line_feeds(PageFileWriter& file, int count) {
  static constexpr std::string_view line_feeds = "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n";
  for (; count > 0; count -= static_cast<int>(line_feeds.size()))
    file.write(line_feeds.substr(0, std::min<size_t>(static_cast<size_t>(count), line_feeds.size())));
}

std::string count_of_pages(long n) { return std::to_string(n) + (n == 1 ? " page" : " pages"); }

// A blank page in the even file, for the odd file's last page: 66 empty lines, or a
// formfeed where pages end with one (after the formfeed that ends a sheet still open).
void write_blank_page(SplitFrame& f) {
  if (f.request.layout == Layout::formfeeds || f.request.formfeeds) {
    f.even_file.write(f.even_sheet_open ? "\f\f" : "\f");
    f.even_sheet_open = false;
    return;
  }
  write_line_feeds(f.even_file, page_length);
}

// Opens the input again and the two page files, refusing any page file that is the
// input itself or the other page file under another name; empties both when the
// request says to replace them. False, with the failure in `out`, when the pages
// cannot be written.
bool open_split_files(SplitFrame& f, SplitOutcome& out) {
  std::string reason;
  if (f.request.pipe == nullptr && !f.input.open(f.request.typed_name, &reason)) {
    report_failure(out, SplitFailure::cannot_reopen, f.request.typed_name, reason);
    return false;
  }
  // A pipe has no size or time that tells of a change.
  f.input_stamp = f.request.pipe != nullptr ? FileStamp{} : f.input.stamp();
  const FileIdentity input = f.input.identity();
  // Checked before anything is created, and again on the open files below, since a
  // name may only reach an existing file once the other page file exists.
  const FileIdentity odd_before = identity_of_path(f.odd_name);
  const FileIdentity even_before = identity_of_path(f.even_name);
  if (odd_before == input || even_before == input) {
    report_failure(out, SplitFailure::input_is_page_file, odd_before == input ? f.odd_name : f.even_name);
    return false;
  }
  if (odd_before == even_before) {
    report_failure(out, SplitFailure::page_files_are_one, f.even_name);
    return false;
  }

  const struct {
    PageFileWriter& file;
    const std::string& name;
  } page_files[] = {{f.odd_file, f.odd_name}, {f.even_file, f.even_name}};
  const PageFileWriter* opened = nullptr;  // the page file opened before this one
  for (const auto& page_file : page_files) {
    // The even name may reach the odd file only now that the odd file exists: a link
    // to it is told as such, before it is refused for being a link.
    if (opened != nullptr && identity_of_path(page_file.name) == opened->identity()) {
      discard_new_page_files(f);
      report_failure(out, SplitFailure::page_files_are_one, page_file.name);
      return false;
    }
    if (!page_file.file.open(page_file.name, &reason)) {
      discard_new_page_files(f);
      if (const char* kind = page_file.file.special_kind())
        report_failure(out, SplitFailure::page_file_not_plain, page_file.name, "It is " + std::string(kind) + ".");
      else
        report_failure(out, SplitFailure::cannot_open_page_file, page_file.name, reason);
      return false;
    }
    if (page_file.file.identity() == input) {
      discard_new_page_files(f);
      report_failure(out, SplitFailure::input_is_page_file, page_file.name);
      return false;
    }
    if (opened != nullptr && page_file.file.identity() == opened->identity()) {
      discard_new_page_files(f);
      report_failure(out, SplitFailure::page_files_are_one, page_file.name);
      return false;
    }
    // Held until the files are closed: a second run on the same file stops here,
    // before it has emptied or written anything.
    if (!page_file.file.lock(page_file.name)) {
      discard_new_page_files(f);
      report_failure(out, SplitFailure::page_file_busy, page_file.name);
      return false;
    }
    opened = &page_file.file;
  }
  // Only now that both are known to be page files, and both are open for writing
  // under this run's locks.
  std::string failed_name;
  if (f.request.replace &&
      !empty_page_files({{f.odd_name, f.odd_file.identity()}, {f.even_name, f.even_file.identity()}}, &failed_name,
                        &reason)) {
    discard_new_page_files(f);
    report_failure(out, SplitFailure::cannot_open_page_file, failed_name, reason);
    return false;
  }
  // Pages appended after a torn line or a part of a page would be printed out of place.
  PageFileHeld held[2];
  if (!f.request.replace) {
    for (int i = 0; i < 2; ++i) {
      SplitFailure failure = SplitFailure::none;
      const auto& page_file = page_files[i];
      if (!page_file.file.created() && !page_file_ends_whole({page_file.name, page_file.file.identity()},
                                                             f.request.layout, &held[i], &failure, &reason)) {
        discard_new_page_files(f);
        report_failure(out, failure, page_file.name, reason);
        return false;
      }
    }
  }
  // Sheet i of the odd file is printed on the front of sheet i of the even file:
  // the odd file may be one page ahead (a run with an odd page count, or one that
  // ended early), never more, and never behind.
  const long odd_pages = held[0].pages, even_pages = held[1].pages;
  if (odd_pages != even_pages && odd_pages != even_pages + 1) {
    discard_new_page_files(f);
    report_failure(
        out, SplitFailure::page_files_unpaired, f.odd_name,
        "It holds " + count_of_pages(odd_pages) + ", the even page file " + std::to_string(even_pages) + ".");
    return false;
  }
  out.odd_pages_before = odd_pages;
  out.even_pages_before = even_pages;
  out.odd_lines_completed = held[0].lines_short;
  out.even_lines_completed = held[1].lines_short;
  out.blank_page = odd_pages == even_pages + 1;
  f.odd_sheet_open = held[0].open_sheet;
  f.even_sheet_open = held[1].open_sheet;
  write_line_feeds(f.odd_file, held[0].lines_short);
  write_line_feeds(f.even_file, held[1].lines_short);
  if (out.blank_page) write_blank_page(f);
  return true;
}

// How the input changed between the start of the split and its end, in a message's words.
std::string input_change(const FileStamp& before, const FileStamp& after) {
  if (before.size != after.size)
    return "Its size went from " + std::to_string(before.size) + " to " + std::to_string(after.size) + " bytes.";
  return "It was modified while its pages were written.";
}

// The page file that first reported a write error.
const PageFileWriter& failed_page_file(const SplitFrame& f, const std::string** name) {
  if (!f.odd_file.ok()) {
    *name = &f.odd_name;
    return f.odd_file;
  }
  *name = &f.even_name;
  return f.even_file;
}

// A page that ends with a formfeed ends in CR FF where it would end in CR LF: the
// formfeed stands on the page's last line, so that a sheet of exactly 66 lines is
// not fed twice, and the carriage is back at the margin for the next sheet.
constexpr std::string_view sheet_end = "\r\f";

// The footer's text: what comes before the gutter, and then the footer line and the
// empty lines after it, up to the page's last line end.
constexpr std::string_view before_footer = "\n\n";
constexpr std::string_view footer_word = "Page ";
constexpr std::string_view after_footer = "\n\n\n\n\n";
constexpr auto line_ends = [](std::string_view text) { return std::count(text.begin(), text.end(), '\n'); };
static_assert(line_ends(before_footer) + line_ends(after_footer) + 1 == footer_lines);

// The footer of a numbered page: two empty lines, "Page N" (behind the gutter on an
// odd page) and five empty lines, the last of them ended by `sheet_end` when pages
// end with a formfeed.
void write_footer(SplitFrame& f, bool odd_page) {
  PageFileWriter& file = odd_page ? f.odd_file : f.even_file;
  file.write(before_footer);
  if (odd_page) file.write(f.gutter);
  // The number by hand, not by a format: a footer a page adds up over a large file.
  char text[32];
  char* const number = std::copy(footer_word.begin(), footer_word.end(), text);
  char* const end = std::to_chars(number, text + sizeof text - after_footer.size(), f.page_number).ptr;
  file.write(
      std::string_view(text, static_cast<size_t>(std::copy(after_footer.begin(), after_footer.end(), end) - text)));
  file.write(f.request.formfeeds ? sheet_end : "\n");
}

// The lines of one page of layout 1 or 2 on their way to its file. With
// `hold_line_end` each line's line feed is held back until the page goes on, so that
// the page's last line can end in `sheet_end` instead.
struct FixedPage {
  SplitFrame& f;
  bool odd;
  bool hold_line_end;
  PageFileWriter& file = odd ? f.odd_file : f.even_file;
  std::string_view prefix = odd ? f.gutter : std::string_view();
  int count = 0;  // lines written
  bool line_end_held = false;
  bool line_open = false;    // the last line was the input's last, without a line feed
  bool copied_last = false;  // the last line went from the reader straight to the file

  // The line mover wrote the page's last lines: whether the last one ended is on disk.
  void copied() {
    copied_last = true;
    line_open = false;
  }
  // Whether the input's last line, copied without a line feed, left the file inside a line.
  void look_for_open_line() {
    if (!copied_last || !file.flush()) return;
    // The input is read to its end: its descriptor makes room for the look, since a
    // run may be at its open-file limit.
    f.close_input_at_end();
    line_open = !page_file_ends_line({odd ? f.odd_name : f.even_name, file.identity()});
  }
  // Ends the input's last line where it had no line feed, so that the page keeps its
  // length and the file ends on a line end.
  void end_open_line() {
    if (line_open && !hold_line_end) file.write("\n");
    line_open = false;
  }

  // One line as read, behind the prefix.
  void put_line(std::string_view line) {
    const bool ends = !line.empty() && line.back() == '\n';
    put(ends ? line.substr(0, line.size() - 1) : line, ends);
  }
  // A line of `text`, and its line feed when `ends`.
  void put(std::string_view text, bool ends) {
    go_on();
    write_page_line(f, odd, text);
    line_open = !ends;
    copied_last = false;
    if (ends && hold_line_end)
      line_end_held = true;
    else if (ends)
      file.write("\n");
    ++count;
  }
  // Empty lines up to `length`.
  void fill_to(int length) {
    if (count >= length) return;
    go_on();
    write_line_feeds(file, length - count - (hold_line_end ? 1 : 0));
    line_end_held = hold_line_end;
    count = length;
  }
  // The end of the page in layout 1 with formfeeds: its last line ends the sheet.
  void end_sheet() {
    line_end_held = false;
    file.write(sheet_end);
  }

 private:
  void go_on() {
    if (line_end_held) file.write("\n");
    line_end_held = false;
  }
};

// A formfeed with nothing before it on a page that is not started yet is left out,
// and so is a line that holds nothing else but its line feed. False when no line is left.
bool skip_formfeeds_before_page(SplitFrame& f, std::string_view& line, bool have) {
  while (have && line.front() == formfeed) {
    line.remove_prefix(1);
    if (line.empty() || line == "\n") have = f.input.read_line(line);
  }
  return have;
}

// Layouts 1 and 2: pages of `page_length` lines as read; numbered pages are filled up
// with empty lines and closed with their footer. A formfeed inside a page ends the
// page there: the text before it on its line, if any, is the page's last line (with
// a line feed), the page is completed as when the input ends (layout 1 fills it with
// empty lines to 66 here, layout 2 as always), the formfeed is not written, and what
// follows it on its line, if more than the line feed, is the next page's first line.
// A formfeed with nothing before it on its page ends nothing and is left out. With
// the request's formfeeds, every page ends in `sheet_end`.
LoopEnd write_fixed_pages(SplitFrame& f, int page_length, bool numbered) {
  // Layout 1 ends a page on a line of the input, whose line feed is held back for it;
  // layout 2 ends every page on its footer.
  const bool hold_line_end = f.request.formfeeds && !numbered;
  // The next page's first line, unless the page can go to its file in one move: its
  // line ends are not held and its first line does not start with a formfeed (which
  // the page would leave out). False when the input has ended.
  bool in_hand = true;  // `line` holds the page's next line; else the reader stands at it
  std::string_view line;
  const auto next_page = [&] {
    in_hand = hold_line_end || !f.input.next_line_starts_without(formfeed);
    return !in_hand || f.input.read_line(line);
  };
  f.input.set_line_limit(f.line_limit(f.next_page_is_odd));
  bool have = next_page();
  while (in_hand ? (have = skip_formfeeds_before_page(f, line, have)) : have) {
    if (auto end = start_page(f)) return *end;
    const bool odd = f.next_page_is_odd;
    FixedPage page{f, odd, hold_line_end};
    bool ended_by_formfeed = false;
    for (;;) {
      if (in_hand) {
        const size_t at = line.find(formfeed);
        if (at != std::string_view::npos) {
          if (at > 0) page.put(line.substr(0, at), true);
          line.remove_prefix(at + 1);
          // What follows the formfeed opens the next page: it is cut as that page cuts lines.
          f.input.set_line_limit(f.line_limit(!odd));
          if (!(line.empty() || line == "\n")) f.input.read_again(line);
          have = !(line.empty() || line == "\n") || f.input.read_line(line);
          ended_by_formfeed = true;
          break;
        }
        page.put_line(line);
        if (page.count < page_length && hold_line_end) {
          if (!f.input.read_line(line)) {
            have = false;
            break;
          }
          continue;
        }
      }
      in_hand = true;
      if (page.count < page_length) {
        // The rest of the page goes from the reader to the page's file in one move, up
        // to a line that holds a formfeed.
        const CopyResult rest =
            f.input.copy_lines(page.file, page.prefix, static_cast<size_t>(page_length - page.count), formfeed, odd);
        page.count += static_cast<int>(rest.moved);
        if (rest.moved > 0) page.copied();
        if (rest.held) {
          line = rest.held_line;
          continue;
        }
      }
      f.input.set_line_limit(f.line_limit(!odd));  // the next page's lines
      have = page.count == page_length && next_page();
      break;
    }
    if (!have && !hold_line_end) {
      page.look_for_open_line();
      page.end_open_line();
    }
    if (numbered || ended_by_formfeed) page.fill_to(page_length);
    if (numbered) write_footer(f, odd);
    if (hold_line_end) page.end_sheet();
    f.next_page_is_odd = !odd;
  }
  return LoopEnd::finished;
}

// The one way out of a split that got its files open: what the loop's end means for
// the files, and the failure that says why they are incomplete. `out` already holds
// what the opening found.
void finish_split(SplitFrame& f, LoopEnd end, SplitOutcome& out) {
  out.pages = f.page_number - f.pages_left_out;
  out.widths = f.input.widths();
  out.page_lengths = f.page_lengths;
  if (end == LoopEnd::escaped) {
    // The run ends at once; the files keep every whole page, unless they could not
    // take them. Before the first page, page files that this run created are taken
    // away again.
    out.kept = f.page_ends.cut_back();
    if (f.odd_file.ok() && f.even_file.ok()) {
      if (f.page_number == 0) discard_new_page_files(f);
      out.result = SplitResult::escaped;
      f.ended_early(out.kept);
      return;
    }
    end = LoopEnd::write_failed;
  }
  const bool read_failed = end == LoopEnd::finished && f.input.failed();
  const int read_error = f.input.read_error();
  if (end == LoopEnd::finished) {
    // A read error ended the input early: page files this run made and left empty go.
    if (read_failed) discard_new_page_files(f);
    // The last page ends with the input: the last writes failing cut back to it or before.
    f.page_ends.mark((out.pages + 1) / 2, out.pages / 2);
    // Flushed before they are closed: after a write error the files made for this
    // run are taken away while they are still under its locks.
    const bool odd_flushed = f.odd_file.flush();
    const bool even_flushed = f.even_file.flush();
    if (odd_flushed && even_flushed) {
      const bool odd_closed = f.odd_file.close();
      const bool even_closed = f.even_file.close();
      if (!odd_closed || !even_closed) end = LoopEnd::write_failed;
    } else {
      end = LoopEnd::write_failed;
    }
  }
  // The input as it is once its pages are on disk, looked at on the file that was read.
  if (end == LoopEnd::finished) f.close_input_at_end();
  out.control_z_cut = f.control_z_cut;
  const FileStamp& input_now = f.input_stamp_at_end;
  const bool changed = end == LoopEnd::finished && !read_failed && f.input_stamp.known && input_now.known &&
                       !(input_now == f.input_stamp);
  if (end == LoopEnd::write_failed) {
    // Both files go back to the last pair of whole pages that reached the disk.
    out.kept = f.page_ends.cut_back();
    const std::string* name = nullptr;
    const int error = failed_page_file(f, &name).write_error();
    if (out.kept.cut_error == 0)
      report_failure(out, SplitFailure::cannot_write, *name, std::strerror(error));
    else
      report_failure(out, SplitFailure::cannot_cut_back, *name,
                     std::string(std::strerror(error)) + "; " + std::strerror(out.kept.cut_error));
    discard_new_page_files(f);
    f.odd_file.close();
    f.even_file.close();
  }
  f.input.close();
  if (end == LoopEnd::finished && read_failed)
    report_failure(out, SplitFailure::cannot_read, f.request.typed_name, std::strerror(read_error));
  else if (end == LoopEnd::finished && changed)
    report_failure(out, SplitFailure::input_changed, f.request.typed_name, input_change(f.input_stamp, input_now));
}

}  // namespace

std::optional<LoopEnd> start_page(SplitFrame& f) {
  // A write error ends the writing at the next page: the reader is not drained into
  // files that take nothing more.
  if (!f.odd_file.ok() || !f.even_file.ok()) return LoopEnd::write_failed;
  // What both files hold so far ends a page: an early end cuts both back to here at most.
  f.page_ends.mark((f.page_number + 1) / 2, f.page_number / 2);
  if (f.observer.should_stop()) return LoopEnd::escaped;
  ++f.page_number;
  f.input.set_line_limit(f.line_limit(f.next_page_is_odd));
  f.observer.page_started(f.page_number, f.next_page_is_odd ? f.odd_name : f.even_name);
  return std::nullopt;
}

void FormfeedPageLengths::note(int lines, int page) {
  if (lines > longest) {
    longest = lines;
    longest_page = page;
    const int per_inch = (longest + sheet_inches - 1) / sheet_inches;
    lines_per_inch = per_inch < 6 ? 6 : per_inch <= max_lines_per_inch ? per_inch : 0;
  }
  if (lines > page_length && over_sheet++ == 0) first_over_sheet = page;
}

SplitOutcome failed_split(SplitFailure failure, const std::string& file, std::string_view reason) {
  SplitOutcome out;
  report_failure(out, failure, file, reason);
  return out;
}

SplitOutcome split_pages(WorkObserver& observer, const SplitRequest& request) {
  SplitFrame f(observer, request);
  PageFileNames names = page_file_names(request.named(), request.output_dir);
  f.odd_name = names.odd;
  f.even_name = names.even;
  SplitOutcome out;
  out.odd_name = std::move(names.odd);
  out.even_name = std::move(names.even);
  if (!open_split_files(f, out)) return out;

  observer.pages_begin();
  observer.pages_flushable([&f] {
    f.odd_file.flush();
    f.even_file.flush();
  });
  LoopEnd end = LoopEnd::finished;
  switch (request.layout) {
    case Layout::fixed:
    case Layout::numbered: {
      const bool numbered = request.layout == Layout::numbered;
      const int length = numbered ? request.lines_per_page : page_length;
      const bool large = f.input_stamp.known && f.input_stamp.size >= parallel_input_bytes;
      const int threads = request.threads != 0 || large ? page_turning_threads(request.threads) : 1;
      const std::optional<LoopEnd> parallel_end = write_plain_pages_in_parallel(f, length, numbered, threads);
      end = parallel_end ? *parallel_end : write_fixed_pages(f, length, numbered);
      break;
    }
    case Layout::formfeeds: {
      const bool large = f.input_stamp.known && f.input_stamp.size >= parallel_input_bytes;
      const int threads = request.threads != 0 || large ? page_turning_threads(request.threads) : 1;
      const std::optional<LoopEnd> parallel_end = write_formfeed_pages_in_parallel(f, threads);
      end = parallel_end ? *parallel_end : write_formfeed_pages(f);
      break;
    }
    case Layout::none: break;
  }
  finish_split(f, end, out);
  return out;
}

}  // namespace pagetwin
