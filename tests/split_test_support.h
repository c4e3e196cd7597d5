// Helpers for the splitter's tests: a machine that watches the progress box and can
// have a key waiting at a chosen page start, a run of split_pages in a scratch
// directory, and the page files' bytes in the form they take on disk.
#pragma once

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "pages/split.h"
#include "platform/dos_file.h"
#include "pages/page_names.h"
#include "platform/scripted_machine.h"
#include "run/program.h"
#include "test_support.h"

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

// The lines of a file exactly as the line reader delivers them.
inline std::vector<std::string> lines_as_read(const std::string& path) {
  DosTextReader reader;
  std::vector<std::string> lines;
  if (!reader.open(path)) return lines;
  std::string_view line;
  while (reader.read_line(line)) lines.emplace_back(line);
  return lines;
}

// One splitter run over a file report.txt (by default) in a scratch directory,
// started from inside it so that names and titles are short.
struct SplitRun {
  ScratchDir dir;
  SplitMachine machine;
  Program p{machine};

  SplitRequest request;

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
    SplitResult result{};
    in_directory(dir.path(), [&] { result = split_pages(p.screen, request).result; });
    return result;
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

// Random inputs with short, empty and over-long lines, formfeeds, NUL bytes, carriage
// returns, sometimes no last line feed.
inline std::string random_input(std::mt19937& rng) {
  std::uniform_int_distribution<int> line_count(0, 400), kind(0, 9), length(0, 300), byte(0, 255);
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
      int b = byte(rng);
      if (b == '\n' || b == 0x1A) b = 'x';
      if (b > 126 && k != 9) b = 'a' + b % 26;
      text += static_cast<char>(b);
    }
    if (i + 1 < lines || kind(rng) < 8) text += '\n';
  }
  return text;
}

// Splits page-file bytes into lines as written: CR LF back to LF, then each line
// behind `gutter` taken as the line reader delivered it (up to a line feed, at most
// 131 characters, or to the end).
class PageFileReader {
 public:
  PageFileReader(const std::string& bytes, std::string gutter) : gutter_(std::move(gutter)) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\r') {
        EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "a lone CR at " << i;
        continue;
      }
      text_ += bytes[i];
    }
    limit_ = text_.size();
  }
  bool at_end() const { return pos_ == text_.size(); }
  bool take(std::string_view expected) {
    if (text_.compare(pos_, expected.size(), expected) != 0) return false;
    pos_ += expected.size();
    return true;
  }
  // The lines that follow end where `tail` begins, which must end the file: a last
  // line without line feed is not run together with the padding behind it.
  bool lines_end_before(std::string_view tail) {
    if (tail.size() > text_.size() - pos_ || text_.compare(text_.size() - tail.size(), tail.size(), tail) != 0)
      return false;
    limit_ = text_.size() - tail.size();
    return true;
  }
  // The next line, behind the gutter.
  std::string line() {
    EXPECT_TRUE(take(gutter_)) << "no gutter at " << pos_;
    const size_t lf = text_.find('\n', pos_);
    size_t end = lf < limit_ ? lf + 1 : limit_;
    end = std::min(end, pos_ + max_line_length);
    std::string line = text_.substr(pos_, end - pos_);
    pos_ = end;
    return line;
  }

 private:
  std::string text_;
  std::string gutter_;
  size_t pos_ = 0;
  size_t limit_ = 0;
};

}  // namespace pagetwin::testing_support
