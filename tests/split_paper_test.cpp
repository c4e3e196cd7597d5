// The page files as a printer shows them, taken back out sheet by sheet in page
// order, as a reader of the printed stack would: every layout, with and without
// formfeeds at the pages' ends, over generated inputs with tabs, UTF-8 text, long
// lines and stray formfeeds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "split_test_support.h"
#include "text_model.h"

namespace pagetwin {
namespace {

using namespace testing_support;

// The columns a printed line takes: a tab to the next multiple of 8, any other
// character one.
size_t printed_columns(const std::string& line) {
  size_t column = 0;
  for (size_t i = 0; i < line.size(); i += model_character_size(line, i)) column += line[i] == '\t' ? 8 - column % 8 : 1;
  return column;
}

bool valid_utf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const size_t size = model_character_size(text, i);
    if (size == 1 && static_cast<unsigned char>(text[i]) > 0x7F) return false;
    i += size;
  }
  return true;
}

// What is left of a text with its blanks taken out: what a reader sees of it.
std::string ink(std::string text) {
  std::erase_if(text, [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\f'; });
  return text;
}

std::vector<std::string> printed_lines(const std::string& sheet) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < sheet.size();) {
    const size_t lf = sheet.find('\n', start);
    const size_t end = lf == std::string::npos ? sheet.size() : lf;
    lines.push_back(sheet.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

TEST(PagesOnPaper, TakenBackOutTheyGiveTheInputsTextAndNothingElse) {
  std::mt19937 rng(20260101);
  for (int round = 0; round < 120; ++round) {
    const int layout = 1 + round % 3;
    const bool formfeeds = layout != 3 && round / 3 % 2 == 1;
    const bool utf8_only = round / 6 % 2 == 1;
    const std::string gutter = round % 4 == 0 ? "" : std::string(round % 4 == 1 ? 16 : 12, ' ');
    SCOPED_TRACE("round " + std::to_string(round) + ", layout " + std::to_string(layout));
    std::string input = random_input(rng, !utf8_only);
    if (layout == 3) {
      // A second formfeed in a line ends a sheet where it stands (see the formfeed
      // layout's tests); here every line has one at most.
      bool seen = false;
      std::erase_if(input, [&seen](char ch) {
        if (ch == '\n') seen = false;
        return ch == '\f' && std::exchange(seen, true);
      });
    }
    SplitRun run(layout, gutter);
    run.request.formfeeds = formfeeds;
    ASSERT_EQ(run.split(input), SplitResult::done);

    // Fixed pages fill sheets of 66 lines; formfeed pages end at their formfeeds.
    const int sheet_lines = layout == 3 ? 0 : 66;
    const std::vector<std::string> odd = printed_sheets(run.odd(), sheet_lines);
    const std::vector<std::string> even = printed_sheets(run.even(), sheet_lines);
    const size_t pages = run.titles().size();
    if (layout != 3) {
      EXPECT_EQ(odd.size(), (pages + 1) / 2);
      EXPECT_EQ(even.size(), pages / 2);
    }
    EXPECT_TRUE(odd.size() == even.size() || odd.size() == even.size() + 1);

    std::string back;
    for (size_t page = 1; page <= odd.size() + even.size(); ++page) {
      const bool odd_page = page % 2 == 1;
      std::vector<std::string> lines = printed_lines(odd_page ? odd[page / 2] : even[page / 2 - 1]);
      if (layout == 2) {
        // The footer stands on the 61st line, the 60th when the input's last line had no line feed.
        const std::string footer = (odd_page ? gutter : "") + "Page " + std::to_string(page);
        const size_t at = lines.size() > 60 && lines[60] == footer ? 60 : 59;
        ASSERT_TRUE(lines.size() > at && lines[at] == footer) << "page " << page;
        lines.resize(at);
      }
      if (layout != 3) {
        EXPECT_LE(lines.size(), 66u) << "page " << page;
      }
      for (std::string& line : lines) {
        if (odd_page && !line.empty()) {
          // Empty lines added to fill a page stand without the gutter.
          ASSERT_EQ(line.compare(0, gutter.size(), gutter), 0) << "page " << page << ": " << line;
          line.erase(0, gutter.size());
          EXPECT_EQ(line.find('\t'), std::string::npos) << "a tab on odd page " << page;
        }
        EXPECT_LE(printed_columns(line), 131u) << "page " << page << ": " << line;
        if (utf8_only) {
          EXPECT_TRUE(valid_utf8(line)) << "a character cut on page " << page << ": " << line;
        }
        back += line;
      }
    }
    std::string text = input.substr(0, input.find('\x1A'));
    std::erase(text, '\r');
    EXPECT_EQ(ink(back), ink(text));
  }
}

}  // namespace
}  // namespace pagetwin
