#include "pages/split_formfeed.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/columns.h"
#include "platform/sheet_count.h"
#include "platform/text.h"

namespace pagetwin {

// How the pages reach paper. A printer ends a sheet at every formfeed, even on an
// empty sheet, and after the last formfeed prints a sheet only if some byte follows.
// So that sheet i of NAME.1ST holds exactly page 2i-1 and sheet i of NAME.2ND exactly
// page 2i, the page files are written by this rule:
//   - Every page ends with one formfeed of its own, written right after its last line.
//     On a page of exactly 66 lines the formfeed stands in place of the last line's
//     line feed (the line ends in CR FF), since a 66th line feed would end the sheet
//     itself and the formfeed after it would print a blank sheet.
//   - The formfeed that makes a line a break line is taken out of it: a leading line
//     opens its page without it, a trailing line closes its page and the page's
//     formfeed follows the line's end. A later formfeed in the same line breaks no
//     page, and is left out too: on paper it would end a sheet.
//   - A line left with no byte at all (a formfeed alone) is not written.
//   - A page left with nothing in it is its formfeed alone: a blank sheet. Empty
//     pages at the end of the input are not written, since no sheet follows them.
//   - A page file that already holds bytes not ended by a formfeed gets one before
//     the first byte of this run, so that this run's first page starts a sheet.
// Nothing else is added or removed: every other byte of every line is written as read.

namespace {
constexpr size_t lines_between_interrupt_checks = 1 << 16;

bool blank_for_break(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == formfeed; }

// The formfeeds of the rule above, for the page being written and both files.
class Sheets {
 public:
  explicit Sheets(SplitFrame& f) : f_(f) {
    opening_owed_[odd] = f.odd_sheet_open;
    opening_owed_[even] = f.even_sheet_open;
    // A page begun before the loop took over: written, and its end still to come.
    page_written_ = f.formfeed_page_before.open;
    lines_ = f.formfeed_page_before.lines;
    line_end_held_ = page_written_ && lines_ == sheet_lines;
  }

  // Writes a line on the current page, in the file `odd_page` names: behind the
  // gutter in the odd file, without its formfeeds when it is a break line.
  void write_line(bool odd_page, std::string_view line, bool break_line) {
    std::string_view before = line, after;
    // A leading line cut again for its page may have left its formfeed to the next piece.
    const size_t at = break_line ? line.find(formfeed) : std::string_view::npos;
    if (at != std::string_view::npos) {
      before = line.substr(0, at);
      after = line.substr(at + 1);
      if (!after.empty()) {
        // The line without its formfeeds is one line on paper, its tabs counted from its
        // start and its width measured whole.
        joined_.assign(before);
        for (size_t from = 0; from <= after.size();) {
          const size_t next = std::min(after.find(formfeed, from), after.size());
          joined_.append(after.substr(from, next - from));
          from = next + 1;
        }
        before = joined_;
        after = {};
      }
    }
    if (before.empty() && after.empty()) return;
    if (!page_written_) {
      // Earlier pages that stayed empty get their blank sheets now that text follows them.
      page_written_ = true;
      for (int file : {odd, even}) {
        if (blanks_owed_[file] == 0) continue;
        begin_file(file);
        for (; blanks_owed_[file] > 0; --blanks_owed_[file]) writer(file).write(formfeed_text);
      }
    }
    begin_file(odd_page ? odd : even);
    go_on(odd_page);
    // The line feed of a page's 66th line waits: the formfeed takes its place when
    // the page ends there.
    if (lines_ + 1 == sheet_lines && after.empty() && before.ends_with('\n')) {
      write_page_line(f_, odd_page, before.substr(0, before.size() - 1));
      line_end_held_ = true;
    } else {
      write_page_line(f_, odd_page, before);
      writer(odd_page ? odd : even).write(after);
    }
    ++lines_;
  }

  // How many lines of the current page may go to its file directly, at most: none
  // when its next line is the 66th, whose line end may have to become the formfeed,
  // nor while that line end waits to see whether the page ends after it.
  size_t lines_straight(size_t most) const {
    if (line_end_held_) return 0;
    if (lines_ >= sheet_lines) return most;
    return std::min(most, static_cast<size_t>(sheet_lines - 1 - lines_));
  }
  // The page goes on after its 66th line: the line end held goes out.
  void go_on(bool odd_page) {
    if (!line_end_held_) return;
    line_end_held_ = false;
    writer(odd_page ? odd : even).write("\n");
  }

  // Whether text on the current page in the file `odd_page` names goes out as it is,
  // with no blank sheet and no opening formfeed owed before it: its lines may then be
  // moved to the file directly, and text_written() says how many were.
  bool writes_straight(bool odd_page) const {
    if (lines_straight(1) == 0) return false;
    return page_written_ ||
           (blanks_owed_[odd] == 0 && blanks_owed_[even] == 0 && !opening_owed_[odd_page ? odd : even]);
  }
  void text_written(size_t lines) {
    page_written_ = true;
    lines_ += static_cast<int>(lines);
  }

  // Pages that stayed empty up to the input's end: they get no sheet and are not written.
  int blanks_owed() const { return blanks_owed_[odd] + blanks_owed_[even]; }

  // Ends the current page, page `number`, in the file `odd_page` names.
  void end_page(bool odd_page, int number) {
    f_.page_lengths.note(lines_, number);
    lines_ = 0;
    const int file = odd_page ? odd : even;
    if (line_end_held_) {
      line_end_held_ = false;
      writer(file).write(sheet_end_text);
    } else if (page_written_) {
      writer(file).write(formfeed_text);
    }
    if (!page_written_) ++blanks_owed_[file];
    page_written_ = false;
  }

 private:
  enum { odd = 0, even = 1 };
  static constexpr std::string_view formfeed_text{"\f"};
  static constexpr std::string_view sheet_end_text{"\r\f"};

  PageFileWriter& writer(int file) { return file == odd ? f_.odd_file : f_.even_file; }
  void begin_file(int file) {
    if (!opening_owed_[file]) return;
    opening_owed_[file] = false;
    writer(file).write(formfeed_text);
  }

  SplitFrame& f_;
  std::string joined_;
  bool page_written_ = false;
  int lines_ = 0;               // lines of the current page, as printed
  bool line_end_held_ = false;  // the page's 66th line is written without its line feed yet
  int blanks_owed_[2] = {0, 0};
  bool opening_owed_[2] = {false, false};
};
}  // namespace

BreakLineKind classify_break_line(std::string_view line) {
  // Most lines hold no formfeed: one fast search settles them.
  const size_t at = line.find(formfeed);
  if (at == std::string_view::npos) return BreakLineKind::none;
  // Characters, not bytes: a UTF-8 sequence before the formfeed is one character.
  int visible = 0;
  for (size_t pos = 0; pos < at && visible < 2; pos += character_size(line.substr(0, at), pos))
    if (!blank_for_break(line[pos])) ++visible;
  return visible >= 2 ? BreakLineKind::trailing : BreakLineKind::leading;
}

LoopEnd write_formfeed_pages(SplitFrame& f) {
  std::string_view line;
  f.input.set_line_limit(f.line_limit(f.next_page_is_odd));
  if (!f.input.read_line(line)) return LoopEnd::finished;
  Sheets sheets(f);

  // The pending break line is the line just read: nothing is read between taking it
  // up and writing it, so it stays valid in the reader's buffer without a copy.
  BreakLineKind pending = BreakLineKind::none;
  // Taking over at a line whose formfeed opens a page, the page before it ends first.
  if (f.formfeed_page_before.open && classify_break_line(line) == BreakLineKind::leading)
    pending = BreakLineKind::leading;
  bool in_hand = true;  // `line` holds the next line; else the reader stands at it
  bool end_of_input = false;
  while (!end_of_input) {
    if (auto end = start_page(f)) return *end;
    const bool odd = f.next_page_is_odd;
    // A leading line, read for the page before, opens this one: it is cut again as
    // long lines are on this page.
    if (pending == BreakLineKind::leading) f.input.read_again(line);
    if (pending != BreakLineKind::none) {
      // A trailing line is the last line of the page before this one, a leading line
      // the first of this one; the page before ends between the two.
      if (pending == BreakLineKind::trailing) sheets.write_line(!odd, line, true);
      sheets.end_page(!odd, f.page_number - 1);
      if (pending == BreakLineKind::leading) sheets.write_line(odd, line, true);
      pending = BreakLineKind::none;
      in_hand = false;
    }
    while (!end_of_input) {
      // The page's first line is read by itself where something goes out before it;
      // otherwise the lines up to the next break line are moved in one go.
      if (!in_hand && !sheets.writes_straight(odd)) {
        if (!f.input.read_line(line)) {
          end_of_input = true;
          break;
        }
        in_hand = true;
      }
      if (in_hand) {
        const BreakLineKind kind = classify_break_line(line);
        if (kind != BreakLineKind::none) {
          pending = kind;
          break;
        }
        sheets.write_line(odd, line, false);
      }
      in_hand = true;
      // Lines without a formfeed go straight to the page's file up to the next break
      // line. A page may run for gigabytes, so a signal is looked for now and then.
      // The page's 66th line comes by itself, as its line end may become the formfeed.
      CopyResult run;
      size_t asked = 0;
      do {
        f.observer.check_interrupt();
        asked = sheets.lines_straight(lines_between_interrupt_checks);
        if (asked == 0) break;
        run = f.input.copy_lines(odd ? f.odd_file : f.even_file, odd ? f.gutter : std::string_view(), asked, formfeed,
                                 odd);
        if (run.moved > 0) sheets.text_written(run.moved);
      } while (!run.held && run.moved == asked);
      if (run.held)
        line = run.held_line;
      else if (asked == 0 || run.moved == asked)
        in_hand = false;
      else
        end_of_input = true;
    }
    f.next_page_is_odd = !odd;
  }
  // The last page started ends with the input.
  sheets.end_page(!f.next_page_is_odd, f.page_number);
  f.pages_left_out = sheets.blanks_owed();
  return LoopEnd::finished;
}

}  // namespace pagetwin
