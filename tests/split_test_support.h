// Helpers for the splitter's tests: a machine that watches the progress box and can
// have a key waiting at a chosen page start, a run of the split on the screen (the
// splitter behind the run's observer and windows) in a scratch
// directory, and the page files' bytes in the form they take on disk.
#pragma once

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "pages/page_names.h"
#include "pages/split.h"
#include "pages/split_formfeed.h"
#include "platform/line_reader.h"
#include "run/program.h"
#include "run/work_screens.h"
#include "scripted_machine.h"
#include "test_support.h"
#include "text_model.h"

namespace pagetwin::testing_support {

// The progress box's top border: row 9, columns 20 to 59.
inline constexpr int box_row = 9, box_col = 20, box_width = 40;

class SplitMachine : public ScriptedMachine {
 public:
  // The splitter asks once a page whether a key is waiting; the key given here is
  // waiting from the poll with this number on (1 = the first page's start).
  int key_at_poll = -1;
  uint16_t key_word = key::esc;
  int polls = 0;
  // Called at every poll with its number, before the key is looked for: a test acts
  // at a page start here (changes a file, ends the process).
  std::function<void(int poll)> at_poll;
  // The progress box's top row, text and attributes, after every change of the screen.
  std::vector<std::string> box_texts;
  std::vector<std::string> box_attrs;

  bool key_waiting() override {
    if (++polls == key_at_poll) press(key_word, now());
    if (at_poll) at_poll(polls);
    return ScriptedMachine::key_waiting();
  }
  void screen_changed() override {
    box_texts.push_back(screen_row_text(video(), box_row, box_col, box_width));
    std::string attrs;
    for (int c = box_col; c < box_col + box_width; ++c) attrs += static_cast<char>(video().at(box_row, c).attr);
    box_attrs.push_back(attrs);
  }
};

// The top border of the progress box with `title` written into it as the kit centres it.
inline std::string box_top_with(std::string_view title) {
  std::string row = "\xC9" + std::string(box_width - 2, '\xCD') + "\xBB";
  if (title.size() <= static_cast<size_t>(box_width))
    row.replace(static_cast<size_t>(box_width / 2 - static_cast<int>(title.size()) / 2), title.size(), title);
  return row;
}

// Bytes as the page files hold them: every line feed preceded by a carriage return.
inline std::string on_disk(std::string_view text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\n') out += '\r';
    out += ch;
  }
  return out;
}

// A printer fed a page file: it ends a sheet at every formfeed, even on an empty
// sheet, and, when `lines_per_sheet` is above 0, after that many line feeds; after
// the last end it prints a sheet only if some byte follows. Gives what each sheet
// shows, carriage returns left out.
inline std::vector<std::string> printed_sheets(std::string_view bytes, int lines_per_sheet = 0) {
  std::vector<std::string> sheets;
  std::string sheet;
  int lines = 0;
  for (char ch : bytes) {
    if (ch == '\f') {
      sheets.push_back(sheet);
      sheet.clear();
      lines = 0;
      continue;
    }
    if (ch == '\r') continue;
    sheet += ch;
    if (ch == '\n' && ++lines == lines_per_sheet) {
      sheets.push_back(sheet);
      sheet.clear();
      lines = 0;
    }
  }
  if (!sheet.empty()) sheets.push_back(sheet);
  return sheets;
}

// The lines of a file exactly as the line reader delivers them.
inline std::vector<std::string> lines_as_read(const std::string& path) {
  LineReader reader;
  std::vector<std::string> lines;
  if (!reader.open(path)) return lines;
  std::string_view line;
  while (reader.read_line(line)) lines.emplace_back(line);
  return lines;
}

// The lines of a file as the reader delivers them to pages: a long line is cut into
// pieces that fit a row of 136 columns behind the page's gutter, and never wider than
// 131 columns; text read for one page that goes to the next is read again for it.
struct PageLines {
  LineReader reader;
  size_t gutter;
  PageLines(const std::string& path, size_t gutter_columns) : gutter(gutter_columns) { reader.open(path); }
  size_t limit(bool odd_page) const { return odd_page ? std::min<size_t>(131, 136 - gutter) : 131; }
  bool next(bool odd_page, std::string& line) {
    reader.set_line_limit(limit(odd_page));
    std::string_view read;
    if (!reader.read_line(read)) return false;
    line = read;
    return true;
  }
  // `line`, the last line read or its rest, read again for a page of the other kind.
  void again(bool odd_page, std::string& line) {
    reader.set_line_limit(limit(odd_page));
    std::string_view view = line;
    reader.read_again(view);
    line = std::string(view);
  }
};

// The lines of a file without formfeeds as read for pages of `length` lines.
inline std::vector<std::string> fixed_lines_as_read(const std::string& path, const std::string& gutter, size_t length) {
  PageLines source(path, gutter.size());
  std::vector<std::string> lines;
  for (std::string line; source.next(lines.size() / length % 2 == 0, line);) lines.push_back(line);
  return lines;
}

// The break-line rule as stated, apart from the code under test: a line's first
// formfeed makes it trailing when at least two characters before it are none of
// space, tab, line feed and formfeed, and leading otherwise.
inline BreakLineKind reference_kind(const std::string& line) {
  const size_t formfeed = line.find('\f');
  if (formfeed == std::string::npos) return BreakLineKind::none;
  const std::string before = line.substr(0, formfeed);
  int visible = 0;  // characters: a UTF-8 sequence is one
  for (size_t i = 0; i < before.size(); i += model_character_size(before, i))
    if (std::string_view(" \t\n\f").find(before[i]) == std::string_view::npos) ++visible;
  return visible >= 2 ? BreakLineKind::trailing : BreakLineKind::leading;
}

// The formfeed rule in its plain form: a leading line opens a new page (and is read
// again for it), a trailing line closes its own. The lines as read, the page of
// every line, and the number of pages started.
struct FormfeedLines {
  std::vector<std::string> lines;
  std::vector<int> page_of;
  int pages = 0;
};
inline FormfeedLines formfeed_lines_as_read(const std::string& path, const std::string& gutter) {
  FormfeedLines read;
  PageLines source(path, gutter.size());
  int page = 1;
  for (std::string line; source.next(page % 2 == 1, line);) {
    const BreakLineKind kind = reference_kind(line);
    if (kind == BreakLineKind::leading) source.again(++page % 2 == 1, line);
    read.lines.push_back(line);
    read.page_of.push_back(page);
    if (kind == BreakLineKind::trailing) ++page;
  }
  read.pages = read.lines.empty() ? 0 : page;
  return read;
}

// What each formfeed page holds on paper, page 1 first: its lines, each odd page's
// behind `gutter` with its tabs expanded, the formfeeds of a break line taken out
// and a line left with nothing not written; empty pages at the end are left
// out, since they get no sheet. The number of pages started is left in `pages`.
inline std::vector<std::string> formfeed_pages_as_printed(const FormfeedLines& read, const std::string& gutter) {
  const std::vector<int>& page_of = read.page_of;
  std::vector<std::string> content(static_cast<size_t>(read.pages));
  for (size_t i = 0; i < read.lines.size(); ++i) {
    std::string line = read.lines[i];
    std::erase(line, '\f');
    if (!line.empty()) content[page_of[i] - 1] += page_of[i] % 2 == 1 ? gutter + model_expanded(line) : line;
  }
  while (!content.empty() && content.back().empty()) content.pop_back();
  return content;
}

// The formfeed layout's page files as they stand on disk: every page of
// formfeed_pages_as_printed followed by one formfeed, odd pages in the first. A page
// of exactly 66 ended lines has the formfeed in place of its last line feed, as CR FF:
// a 66th line feed would end the sheet by itself.
inline std::pair<std::string, std::string> formfeed_page_files(const FormfeedLines& read, const std::string& gutter) {
  const std::vector<std::string> content = formfeed_pages_as_printed(read, gutter);
  std::string odd, even;
  for (size_t p = 0; p < content.size(); ++p) {
    const std::string& page = content[p];
    const bool full_sheet = std::count(page.begin(), page.end(), '\n') == 66 && page.ends_with('\n');
    (p % 2 == 0 ? odd : even) += full_sheet ? page.substr(0, page.size() - 1) + "\r\f" : page + "\f";
  }
  return {on_disk(odd), on_disk(even)};
}

// One splitter run over a file report.txt (by default) in a scratch directory,
// started from inside it so that names and titles are short.
struct SplitRun {
  ScratchDir dir;
  SplitMachine machine;
  Program p{machine};

  SplitRequest request;
  SplitOutcome outcome;  // of the last split

  SplitRun(int layout, std::string gutter, int lines_per_page = 58) {
    request.layout = static_cast<Layout>(layout);
    request.gutter = std::move(gutter);
    request.lines_per_page = lines_per_page;
    p.screen.colours = ColourScheme{1, 0x71, 0x74};
  }

  // Writes the input and runs the splitter on it.
  SplitResult split(const std::string& input, const std::string& typed = "report.txt") {
    write_file(dir.file(typed), input);
    return split_again(typed);
  }
  SplitResult split_again(const std::string& typed = "report.txt") {
    request.typed_name = typed;
    in_directory(dir.path(), [&] { outcome = split_on_screen(p.screen, request); });
    return outcome.result;
  }
  std::string odd() const { return read_file(dir.file("REPORT.1ST")); }
  std::string even() const { return read_file(dir.file("REPORT.2ND")); }
  // The titles written into the progress box, in order.
  std::vector<std::string> titles() const {
    std::vector<std::string> shown;
    for (const std::string& row : machine.box_texts)
      if (row.find(" Writing Page ") != std::string::npos) shown.push_back(row);
    return shown;
  }
};

// Random inputs with short, empty and over-long lines, formfeeds, tabs, UTF-8 text,
// NUL bytes, carriage returns, sometimes no last line feed. With `bytes_outside_utf8`
// false every byte above 126 stands in a well-formed UTF-8 sequence.
inline std::string random_input(std::mt19937& rng, bool bytes_outside_utf8 = true) {
  static const char* const letters[] = {"\xC3\xA9", "\xD0\x96", "\xE2\x82\xAC", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
                                        "a",        " "};
  std::uniform_int_distribution<int> line_count(0, 400), kind(0, 11), length(0, 300), byte(0, 255);
  std::string text;
  const int lines = line_count(rng);
  for (int i = 0; i < lines; ++i) {
    const int k = kind(rng);
    if (k == 1) {
      // A page break behind up to three blanks and letters: the lines on either side
      // of the rule that decides where a break line belongs.
      for (int j = length(rng) % 4; j > 0; --j) text += " \tab"[byte(rng) % 4];
      text += '\f';
    }
    const int n = k == 0 ? 0 : k < 8 ? length(rng) % 90 : length(rng);
    for (int j = 0; j < n; ++j) {
      if (k == 10) {
        text += letters[byte(rng) % std::size(letters)];  // UTF-8 text, over 131 bytes at times
        continue;
      }
      int b = byte(rng);
      if (b == '\n' || b == 0x1A) b = 'x';
      if (k == 11 && b % 5 == 0) b = '\t';  // tab-aligned text
      if (b > 126 && (k != 9 || !bytes_outside_utf8)) b = 'a' + b % 26;
      text += static_cast<char>(b);
    }
    if (i + 1 < lines || kind(rng) < 8) text += '\n';
  }
  return text;
}

}  // namespace pagetwin::testing_support
