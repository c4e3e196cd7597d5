// Helpers for the splitter's tests: a machine that watches the progress box and can
// have a key waiting at a chosen page start, a run of split_pages in a scratch
// directory, and the page files' bytes in the form they take on disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pages/split.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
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
  // The progress box's top row, text and attributes, after every change of the screen.
  std::vector<std::string> box_texts;
  std::vector<std::string> box_attrs;

  bool key_waiting() override {
    if (++polls == key_at_poll) press(key_word, now());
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

  SplitRun(int layout_mode, std::string gutter, int lines_per_page = 58) {
    p.run.layout_mode = layout_mode;
    p.run.gutter_copy = std::move(gutter);
    p.run.lines_per_page = lines_per_page;
    p.colours = ColourScheme{1, 0x71, 0x74};
  }

  void name_input(const std::string& typed) {
    p.run.typed_name = typed;
    p.run.input_name = upper_ascii(typed);
  }
  // Writes the input and runs the splitter on it.
  int split(const std::string& input, const std::string& typed = "report.txt") {
    write_file(dir.file(typed), input);
    return split_again(typed);
  }
  int split_again(const std::string& typed = "report.txt") {
    name_input(typed);
    int result = -1;
    in_directory(dir.path(), [&] { result = split_pages(p); });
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

}  // namespace pagetwin::testing_support
