// Fuzzes the line reader with the splitter: any bytes as the input file, in each
// layout, must split without a fault, and each page file must hold exactly the line
// feeds of its pages, each as CR LF, the odd file starting with the gutter. The
// pages are worked out from the lines as read: 66 lines each in layout 1; in layout 2
// the lines per page, each page completed to 66 lines (line feeds read + 66 - its
// text lines). In both a formfeed ends its page, the text before it a line of its
// own, the page then filled to 66 lines, the text after it (more than a line feed)
// the next page's first line; a formfeed with nothing before it on its page is left
// out. In layout 3 a line that holds a formfeed ends its page (trailing) or starts
// the next (leading), and no line feed is added; a page of exactly 66 lines ends in
// CR FF, its last line feed taken out. Each line is read for the page it
// goes to: a long line comes in pieces that fit a row of 136 columns behind the
// gutter (131 on even pages), and text read for one page that opens the next is read
// again for it. No line of either file is wider than its row. Pages turned on
// several threads are the same bytes as on one.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pages/split.h"
#include "pages/split_formfeed.h"
#include "platform/columns.h"
#include "platform/line_reader.h"
#include "test_support.h"

namespace {

using pagetwin::testing_support::read_file;
using pagetwin::testing_support::ScratchDir;
using pagetwin::testing_support::write_file;

// One scratch directory for the whole fuzzing run, removed when it ends.
const ScratchDir& work_dir() {
  static const ScratchDir dir;
  return dir;
}

constexpr size_t expected_page_length = 66;  // the fuzzer's own 66, an independent check of the splitter

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pagetwin;
  if (size == 0) return 0;
  const int layout = 1 + data[0] % 3;
  const std::string gutter(data[0] & 0x10 ? 12 : 0, ' ');
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::string name = work_dir().file("in.txt");
  std::filesystem::remove(work_dir().file("IN.1ST"));
  std::filesystem::remove(work_dir().file("IN.2ND"));
  write_file(name, input);

  WorkObserver unwatched;
  const SplitRequest request{name, gutter, static_cast<Layout>(layout)};
  const size_t lines_per_page = layout == 2 ? static_cast<size_t>(request.lines_per_page) : expected_page_length;

  // The line feeds each page file must get, from the lines as the reader gives them.
  size_t lines = 0;
  size_t expected[2] = {0, 0};  // odd file, even file
  {
    LineReader reader;
    check(reader.open(name));
    size_t page = 0, on_page = 0;  // the page (from 0) and its text lines so far
    const auto limit = [&] { return page % 2 == 0 ? std::min<size_t>(131, 136 - gutter.size()) : size_t{131}; };
    std::string_view line;
    const auto next = [&] {
      reader.set_line_limit(limit());
      return reader.read_line(line);
    };
    const auto again = [&](std::string_view& text) {
      reader.set_line_limit(limit());
      reader.read_again(text);
    };
    bool last_line_ended = false;  // layout 3: the page's last line written has its line feed
    const auto end_page = [&](bool by_formfeed) {
      if ((layout == 2 || by_formfeed) && on_page > 0) expected[page % 2] += expected_page_length - on_page;
      // A formfeed page of exactly 66 ended lines has its formfeed in place of the last
      // line feed.
      if (layout == 3 && on_page == expected_page_length && last_line_ended) --expected[page % 2];
      ++page;
      on_page = 0;
    };
    for (bool have = next(); have;) {
      std::string_view this_line = line;
      ++lines;
      if (layout == 3) {
        const BreakLineKind kind = classify_break_line(this_line);
        if (kind == BreakLineKind::leading) {
          end_page(false);
          again(this_line);
        }
        expected[page % 2] += this_line.back() == '\n';
        // A line of nothing but formfeeds is not written.
        if (this_line.find_first_not_of('\f') != std::string_view::npos) {
          ++on_page;
          last_line_ended = this_line.back() == '\n';
        }
        if (kind == BreakLineKind::trailing) end_page(false);
        have = next();
        continue;
      }
      for (std::string_view text(this_line);;) {
        const size_t at = text.find('\f');
        if (at == std::string_view::npos) {
          // In layouts 1 and 2 the input's last line is given a line feed where it has none.
          const bool ends = text.back() == '\n';
          if (++on_page == lines_per_page) end_page(false);
          have = next();
          expected[(page - (on_page == 0 ? 1 : 0)) % 2] += ends || !have;
          break;
        }
        if (at > 0) {
          ++expected[page % 2];
          ++on_page;
        }
        const bool ends_page = on_page > 0;
        if (ends_page) end_page(true);
        text.remove_prefix(at + 1);
        if (text.empty() || text == "\n") {
          have = next();
          break;
        }
        if (ends_page) again(text);
      }
    }
    end_page(false);
  }

  check(split_pages(unwatched, request).result == SplitResult::done);

  const std::string odd = read_file(work_dir().file("IN.1ST"));
  const std::string even = read_file(work_dir().file("IN.2ND"));
  const std::string* files[2] = {&odd, &even};
  for (int which = 0; which < 2; ++which) {
    const std::string& file = *files[which];
    size_t written_line_feeds = 0;
    for (size_t i = 0; i < file.size(); ++i)
      if (file[i] == '\n') {
        check(i > 0 && file[i - 1] == '\r');
        ++written_line_feeds;
      }
    check(written_line_feeds == expected[which]);
  }
  // No line is wider than a row: 136 columns, the gutter included. A formfeed ends a
  // sheet and takes no column.
  for (const std::string* file : files)
    for (size_t from = 0, to; from < file->size(); from = to + 1) {
      to = std::min(file->find('\n', from), file->size());
      std::string row = file->substr(from, to - from);
      std::erase(row, '\f');
      check(line_columns(row) <= 136 + 1);  // its CR
    }
  // Every odd-page line, and so the odd file after the formfeeds of any empty pages,
  // starts with the gutter.
  const size_t first_text = odd.find_first_not_of('\f');
  if (first_text != std::string::npos) check(odd.compare(first_text, gutter.size(), gutter) == 0);
  if (lines == 0) check(odd.empty() && even.empty());

  // Turned on several threads, the pages are the same bytes as on one.
  std::filesystem::remove(work_dir().file("IN.1ST"));
  std::filesystem::remove(work_dir().file("IN.2ND"));
  SplitRequest on_threads = request;
  on_threads.threads = 4;
  check(split_pages(unwatched, on_threads).result == SplitResult::done);
  check(read_file(work_dir().file("IN.1ST")) == odd && read_file(work_dir().file("IN.2ND")) == even);
  return 0;
}
