// The page files as a printer shows them, taken back out sheet by sheet in page
// order, as a reader of the printed stack would: every layout, with and without
// formfeeds at the pages' ends, over generated inputs with tabs, UTF-8 text, long
// lines and stray formfeeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/sheet_count.h"
#include "split_test_support.h"
#include "text_model.h"

namespace pagetwin {
namespace {

using namespace testing_support;

// The columns a printed line takes: a tab to the next multiple of 8, any other
// character one.
size_t printed_columns(const std::string& line) {
  size_t column = 0;
  for (size_t i = 0; i < line.size(); i += model_character_size(line, i))
    column += line[i] == '\t' ? 8 - column % 8 : 1;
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
    const std::string input = random_input(rng, !utf8_only);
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
        // The footer stands on the 61st line.
        const std::string footer = (odd_page ? gutter : "") + "Page " + std::to_string(page);
        const size_t at = 60;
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

// A sheet as a reader compares it: the empty lines at its foot left out.
std::string without_foot(std::string sheet) {
  while (!sheet.empty() && sheet.back() == '\n') sheet.pop_back();
  return sheet;
}
std::vector<std::string> without_feet(std::vector<std::string> sheets) {
  for (std::string& sheet : sheets) sheet = without_foot(sheet);
  return sheets;
}

// Two runs over one input into the same page files: sheet i of the odd file and
// sheet i of the even file still carry pages 2i-1 and 2i, the second run's pages
// on sheets of their own after the first run's, a blank back where the first run
// left the odd file a page ahead.
TEST(PagesOnPaper, ASecondRunPairsItsPagesOnSheetsOfTheirOwn) {
  struct Fixed {
    const char* what;
    int layout;
    bool formfeeds;
    std::string input;
  };
  std::string cr_only_line(16353, 'x');
  std::string lines_115;
  for (int i = 1; i <= 115; ++i) lines_115 += "line " + std::to_string(i) + "\n";
  std::vector<Fixed> inputs = {
      {"a short 66-line page", 1, false, "hello\nworld\n"},
      {"three 66-line pages", 1, false, std::string(140, '\n')},
      {"the rest of a long last line opens a numbered page", 2, false, lines_115 + std::string(200, 'x')},
      {"a line of 16,353 characters", 2, false, cr_only_line},
      {"the same with formfeeds", 2, true, cr_only_line},
      {"a line with two formfeeds", 3, false, "one\n\ftwo\n\f\fthree\n\ffour\n\ffive\n"},
      {"formfeeds alone", 3, false, std::string(2000, '\f')},
  };
  std::mt19937 rng(20261226);
  for (int round = 0; round < 60; ++round) {
    const int layout = 1 + round % 3;
    inputs.push_back({"random", layout, layout != 3 && round / 3 % 2 == 1, random_input(rng)});
  }
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Fixed& c = inputs[i];
    SCOPED_TRACE(std::string(c.what) + ", input " + std::to_string(i) + ", layout " + std::to_string(c.layout));
    SplitRun run(c.layout, std::string(12, ' '));
    run.request.formfeeds = c.formfeeds;
    ASSERT_EQ(run.split(c.input), SplitResult::done);
    const int sheet_lines = c.layout == 3 ? 0 : 66;
    const std::vector<std::string> odd1 = without_feet(printed_sheets(run.odd(), sheet_lines));
    const std::vector<std::string> even1 = without_feet(printed_sheets(run.even(), sheet_lines));
    ASSERT_EQ(run.split_again(), SplitResult::done);
    const std::vector<std::string> odd2 = without_feet(printed_sheets(run.odd(), sheet_lines));
    const std::vector<std::string> even2 = without_feet(printed_sheets(run.even(), sheet_lines));

    std::vector<std::string> odd_expected = odd1, even_expected = even1;
    odd_expected.insert(odd_expected.end(), odd1.begin(), odd1.end());
    if (odd1.size() == even1.size() + 1) even_expected.push_back("");  // the blank back
    even_expected.insert(even_expected.end(), even1.begin(), even1.end());
    EXPECT_EQ(odd2, odd_expected);
    EXPECT_EQ(even2, even_expected);
    EXPECT_EQ(run.outcome.blank_page, odd1.size() == even1.size() + 1);
    if (c.layout == 2 && !c.formfeeds) {
      // Every numbered page is 66 lines: nothing runs on to the next sheet.
      for (const std::string& file : {run.odd(), run.even()})
        EXPECT_EQ(std::count(file.begin(), file.end(), '\n') % 66, 0);
    }
  }
}

// The sheets a printer feeds for a page file, worked out apart from the code: a row
// a line, a line wider than 136 columns folded onto as many rows as it takes; a sheet
// ends after `rows` rows or at a formfeed (even an empty one), and bytes after the
// last end make one more sheet.
int printer_sheets(const std::string& bytes, int rows = 66) {
  int sheets = 0, on_sheet = 0;
  bool begun = false;
  std::string line;
  const auto feed_row = [&] {
    if (++on_sheet == rows) {
      ++sheets;
      on_sheet = 0;
      begun = false;
    }
  };
  for (char ch : bytes) {
    if (ch == '\r') continue;
    if (ch == '\f' || ch == '\n') {
      // The line's folds take rows of their own before its last row.
      for (size_t folds = (printed_columns(line) + 135) / 136; folds > 1; --folds) feed_row();
      line.clear();
    }
    if (ch == '\f') {
      ++sheets;
      on_sheet = 0;
      begun = false;
      continue;
    }
    begun = true;
    if (ch == '\n')
      feed_row();
    else
      line += ch;
  }
  return sheets + (begun ? 1 : 0);
}

// Real-looking inputs, each split into one pair of page files by one run or several
// in turn, as a user appends: after every run each file prints one sheet a page, the
// odd file level with the even one or a sheet ahead, and the pages that the next run
// finds there are the sheets a printer feeds. Formfeed pages longer than a sheet do
// not fit it, and the outcome says so.
TEST(PagesOnPaper, EveryFixturePrintsOneSheetAPage) {
  const auto lines = [](int count, const std::string& text) {
    std::string out;
    for (int i = 1; i <= count; ++i) out += text + " " + std::to_string(i) + "\n";
    return out;
  };
  const auto pages_of = [&](std::initializer_list<int> lengths) {
    std::string out;
    int page = 0;
    for (int length : lengths) out += lines(length, "page " + std::to_string(++page) + " line") + "\f";
    return out;
  };
  std::string blank_line_pages;
  for (int page = 1; page <= 3; ++page) blank_line_pages += lines(64, "section " + std::to_string(page)) + "\n\n";
  const std::string narrow_then_wide = lines(300, "a narrow line") + std::string(147, 'w') + "\n" + lines(50, "after");
  struct Run {
    int layout;
    std::string gutter;
    std::string input;
  };
  struct Fixture {
    const char* what;
    std::vector<Run> runs;
    int longest_formfeed_page = 0;  // of the last run, when it wrote formfeed pages
  };
  const std::string g12(12, ' '), g16(16, ' ');
  const Fixture fixtures[] = {
      {"a 147-column line after a narrow sample", {{2, g12, narrow_then_wide}}},
      {"the same behind a gutter of 16, in 66-line pages", {{1, g16, narrow_then_wide}}},
      {"a 147-column line opening an even page", {{1, g12, lines(66, "odd") + std::string(147, 'v') + "\n"}}},
      {"a 147-column line opening an odd page", {{1, g12, lines(132, "text") + std::string(147, 'v') + "\n"}}},
      {"formfeed pages of 21 lines", {{3, g12, pages_of({21, 21, 21, 21, 21})}}, 21},
      {"layout changes between appends",
       {{2, g12, lines(120, "report")},
        {3, g12, pages_of({21, 21, 21, 21, 21})},
        {1, g12, blank_line_pages + lines(18, "short")},
        {2, g16, lines(3, "numbered")},
        {3, g12, pages_of({10, 10})},
        {1, g12, lines(5, "plain")}}},
      {"a 3-line numbered file appended three times",
       {{2, g12, "a\nb\nc\n"}, {2, g12, "a\nb\nc\n"}, {2, g12, "a\nb\nc\n"}}},
      {"66-line pages, then a plain 150-line text", {{1, g12, blank_line_pages}, {2, g12, lines(150, "line")}}},
      {"only formfeeds", {{3, g12, std::string(40, '\f')}}},
  };
  for (const Fixture& fixture : fixtures) {
    SCOPED_TRACE(fixture.what);
    SplitRun run(1, "");
    long odd_sheets = 0, even_sheets = 0;
    for (size_t i = 0; i < fixture.runs.size(); ++i) {
      SCOPED_TRACE("run " + std::to_string(i + 1));
      const Run& r = fixture.runs[i];
      run.request.layout = static_cast<Layout>(r.layout);
      run.request.gutter = r.gutter;
      ASSERT_EQ(run.split(r.input), SplitResult::done) << run.outcome.reason;
      // What the run found is what a printer would have fed.
      EXPECT_EQ(run.outcome.odd_pages_before, odd_sheets);
      EXPECT_EQ(run.outcome.even_pages_before, even_sheets);
      EXPECT_EQ(run.outcome.blank_page, odd_sheets == even_sheets + 1);
      odd_sheets = printer_sheets(run.odd());
      even_sheets = printer_sheets(run.even());
      const long pages = run.outcome.pages;
      EXPECT_EQ(odd_sheets, run.outcome.odd_pages_before + (pages + 1) / 2);
      EXPECT_EQ(even_sheets, run.outcome.even_pages_before + (run.outcome.blank_page ? 1 : 0) + pages / 2);
      EXPECT_TRUE(odd_sheets == even_sheets || odd_sheets == even_sheets + 1);
    }
    EXPECT_EQ(run.outcome.page_lengths.longest, fixture.longest_formfeed_page);
    EXPECT_EQ(run.outcome.page_lengths.over_sheet, 0);
  }

  // Formfeed pages of 95 lines run onto a second sheet each, at 6 lines an inch and at
  // 8: the outcome says how long they are and that no pitch fits them. Split as
  // numbered pages, the same text prints one sheet a page.
  const std::string long_pages = pages_of({54, 95, 95, 30});
  SplitRun run(3, g12);
  ASSERT_EQ(run.split(long_pages), SplitResult::done);
  EXPECT_EQ(printer_sheets(run.odd()), 3);   // pages 1 and 3, 54 and 95 lines
  EXPECT_EQ(printer_sheets(run.even()), 3);  // pages 2 and 4, 95 and 30 lines
  EXPECT_EQ(printer_sheets(run.even(), 8 * 11), 3);
  const FormfeedPageLengths& lengths = run.outcome.page_lengths;
  EXPECT_EQ(lengths.longest, 95);
  EXPECT_EQ(lengths.over_sheet, 2);
  EXPECT_EQ(lengths.first_over_sheet, 2);
  EXPECT_EQ(lengths.lines_per_inch, 0);
  SplitRun numbered(2, g12);
  ASSERT_EQ(numbered.split(long_pages), SplitResult::done);
  EXPECT_EQ(numbered.outcome.pages, 6);  // 54; 58 + 37; 58 + 37; 30
  EXPECT_EQ(printer_sheets(numbered.odd()), 3);
  EXPECT_EQ(printer_sheets(numbered.even()), 3);
  // Pages of 80 lines fit at 8 lines an inch, 88 lines a sheet.
  SplitRun eighty(3, g12);
  ASSERT_EQ(eighty.split(pages_of({80, 80, 80})), SplitResult::done);
  EXPECT_EQ(eighty.outcome.page_lengths.lines_per_inch, 8);
  EXPECT_EQ(printer_sheets(eighty.odd(), 8 * 11), 2);
  EXPECT_EQ(printer_sheets(eighty.even(), 8 * 11), 1);
  EXPECT_EQ(printer_sheets(eighty.odd()), 4);
}

// Formfeed pages of up to 66 lines, each one sheet on a printer that also ends a sheet
// at every 66th line feed: a page of exactly 66 lines gets no blank sheet after it,
// however its page ends, and a second run into the same files pairs on from there.
TEST(PagesOnPaper, AFormfeedPageOfAFullSheetIsOneSheet) {
  struct Case {
    const char* what;
    std::string input;
    std::vector<int> pages;  // each page's lines
  };
  const auto page = [](int number, int lines, bool last_line_ended = true) {
    std::string text;
    for (int line = 1; line <= lines; ++line)
      text +=
          "p" + std::to_string(number) + " l" + std::to_string(line) + (line < lines || last_line_ended ? "\n" : "");
    return text;
  };
  const auto pages = [&](const std::vector<int>& lengths) {
    std::string text;
    for (size_t i = 0; i < lengths.size(); ++i) text += (i > 0 ? "\f" : "") + page(static_cast<int>(i) + 1, lengths[i]);
    return text;
  };
  const std::vector<Case> cases = {
      {"66, 20, 10, 20, 30, 20 lines, formfeeds opening pages",
       pages({66, 20, 10, 20, 30, 20}),
       {66, 20, 10, 20, 30, 20}},
      {"66-line pages in both files", pages({66, 66, 66, 66, 5}), {66, 66, 66, 66, 5}},
      {"65, 66 and 1 line", pages({65, 66, 1}), {65, 66, 1}},
      {"a 66-line page that the input's end closes", pages({3, 66}), {3, 66}},
      {"a 66-line page whose last line has no line feed", page(1, 2) + "\f" + page(2, 66, false), {2, 66}},
      {"a formfeed after the 66th line's text closes the page", page(1, 65) + "p1 l66\f\n" + page(2, 4), {66, 4}},
      {"a formfeed ends the input after 66 lines", page(1, 66) + "\f", {66}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SplitRun run(3, "");
    ASSERT_EQ(run.split(c.input), SplitResult::done);
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE("run " + std::to_string(round));
      const std::vector<std::string> odd = printed_sheets(run.odd(), sheet_lines);
      const std::vector<std::string> even = printed_sheets(run.even(), sheet_lines);
      const size_t count = c.pages.size();
      ASSERT_EQ(odd.size(), round * ((count + 1) / 2));
      // A run that left the odd file a page ahead gets a blank back before the next run's.
      ASSERT_EQ(even.size(), round == 1 ? count / 2 : count);
      for (const auto& [file, sheets] : {std::pair{run.odd(), odd.size()}, std::pair{run.even(), even.size()}}) {
        SheetCount counted;
        counted.take(file);
        EXPECT_EQ(counted.total(), static_cast<long>(sheets));
      }
      // The second run's pages start on the sheet after the first run's last front.
      const size_t first_sheet = round == 1 ? 0 : (count + 1) / 2;
      for (size_t p = 0; p < count; ++p) {
        const std::string& sheet = p % 2 == 0 ? odd[first_sheet + p / 2] : even[first_sheet + p / 2];
        const std::vector<std::string> lines = printed_lines(without_foot(sheet));
        ASSERT_FALSE(lines.empty()) << "page " << p + 1;
        EXPECT_EQ(lines.front(), "p" + std::to_string(p + 1) + " l1") << "page " << p + 1;
        EXPECT_EQ(static_cast<int>(lines.size()), c.pages[p]) << "page " << p + 1;
      }
      if (round == 1) {
        ASSERT_EQ(run.split_again(), SplitResult::done);
      }
    }
  }
}

}  // namespace
}  // namespace pagetwin
