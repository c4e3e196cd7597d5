#include "pages/split.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <sched.h>
#include <sys/mount.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>

#include "platform/columns.h"
#include "split_test_support.h"

namespace pagetwin {
namespace {

using namespace testing_support;

const std::string gutter12(12, ' ');

// "line FROM\n" up to "line TO\n".
std::string numbered_lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// Every line of `text` behind `gutter`.
std::string behind(const std::string& gutter, const std::string& text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    const size_t lf = text.find('\n', start);
    const size_t end = lf == std::string::npos ? text.size() : lf + 1;
    out += gutter + text.substr(start, end - start);
    start = end;
  }
  return out;
}

std::string footer(const std::string& gutter, int page) {
  return "\n\n" + gutter + "Page " + std::to_string(page) + "\n\n\n\n\n\n";
}

size_t count_of(const std::string& text, char ch) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), ch));
}

// The start of `text` up to its `lines`-th line feed (all of it when it has fewer).
std::string first_lines(const std::string& text, size_t lines) {
  size_t end = 0;
  for (size_t n = 0; n < lines; ++n) {
    const size_t at = text.find('\n', end);
    if (at == std::string::npos) return text;
    end = at + 1;
  }
  return text.substr(0, end);
}

TEST(SplitPages, EmptyInputCreatesBothFilesWritesNothingAndShowsNoTitle) {
  for (int layout : {1, 2, 3}) {
    SCOPED_TRACE(layout);
    SplitRun run(layout, gutter12);
    EXPECT_EQ(run.split(""), SplitResult::done);
    EXPECT_TRUE(file_exists(run.dir.file("REPORT.1ST")));
    EXPECT_TRUE(file_exists(run.dir.file("REPORT.2ND")));
    EXPECT_EQ(run.odd(), "");
    EXPECT_EQ(run.even(), "");
    EXPECT_TRUE(run.titles().empty());
    EXPECT_EQ(run.machine.box_texts.front(), box_top_with(""));  // the box was shown
    EXPECT_EQ(run.p.screen.kit.open_windows(), 0u);
    EXPECT_EQ(run.p.screen.windows.progress, nullptr);
  }
}

// The splitter alone, with no screen: what it tells its observer, in order, and how
// the observer's answer to "stop?" ends it; the outcome names both page files.
TEST(SplitPages, TellsItsObserverOfEveryPageAndStopsWhenAsked) {
  struct Recorder : WorkObserver {
    void pages_begin() override { calls.push_back("begin"); }
    void page_started(int number, const std::string& file) override {
      calls.push_back(std::to_string(number) + " " + file);
    }
    bool should_stop() override {
      calls.push_back("stop?");
      return ++asked == stop_at;
    }
    int stop_at = -1;
    int asked = 0;
    std::vector<std::string> calls;
  };
  struct Case {
    const char* what;
    std::string typed;
    int stop_at;
    SplitResult result;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"three pages",
       "report.txt",
       -1,
       SplitResult::done,
       {"begin", "stop?", "1 REPORT.1ST", "stop?", "2 REPORT.2ND", "stop?", "3 REPORT.1ST"}},
      {"stopped at the second page",
       "report.txt",
       2,
       SplitResult::escaped,
       {"begin", "stop?", "1 REPORT.1ST", "stop?"}},
      {"the input is its own page file", "REPORT.1ST", -1, SplitResult::failed, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir.file(c.typed), numbered_lines(1, 150));
    Recorder observer;
    observer.stop_at = c.stop_at;
    SplitOutcome outcome;
    in_directory(dir.path(), [&] { outcome = split_pages(observer, SplitRequest{c.typed, gutter12, Layout::fixed}); });
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(observer.calls, c.calls);
    EXPECT_EQ(outcome.odd_name, "REPORT.1ST");
    EXPECT_EQ(outcome.even_name, "REPORT.2ND");
    if (c.result == SplitResult::escaped) {
      EXPECT_EQ(read_file(dir.file("REPORT.1ST")), on_disk(behind(gutter12, numbered_lines(1, 66))));
      EXPECT_EQ(read_file(dir.file("REPORT.2ND")), "");
    }
    if (c.result == SplitResult::failed) {
      EXPECT_EQ(outcome.failure, SplitFailure::input_is_page_file);
      EXPECT_EQ(outcome.failed_file, "REPORT.1ST");
    }
  }
}

TEST(SplitPages, SixtySixLinePagesAddNothing) {
  SplitRun run(1, gutter12);
  EXPECT_EQ(run.split(numbered_lines(1, 70)), SplitResult::done);
  EXPECT_EQ(run.odd(), on_disk(behind(gutter12, numbered_lines(1, 66))));
  EXPECT_EQ(run.even(), on_disk(numbered_lines(67, 70)));
  EXPECT_EQ(run.titles(), (std::vector<std::string>{box_top_with(" Writing Page 1 in REPORT.1ST "),
                                                    box_top_with(" Writing Page 2 in REPORT.2ND ")}));
}

TEST(SplitPages, NumberedPagesAreFilledToSixtySixLinesWithTheirFooters) {
  SplitRun run(2, gutter12);
  EXPECT_EQ(run.split(numbered_lines(1, 60)), SplitResult::done);
  EXPECT_EQ(run.odd(), on_disk(behind(gutter12, numbered_lines(1, 58)) + footer(gutter12, 1)));
  EXPECT_EQ(run.even(), on_disk(numbered_lines(59, 60) + std::string(56, '\n') + footer("", 2)));
  EXPECT_EQ(count_of(run.odd(), '\n'), 66u);
  EXPECT_EQ(count_of(run.even(), '\n'), 66u);
  EXPECT_EQ(run.titles().size(), 2u);
}

TEST(SplitPages, InputEndingWithAPageGivesNoEmptyPage) {
  SplitRun run(2, gutter12);
  EXPECT_EQ(run.split(numbered_lines(1, 116)), SplitResult::done);
  EXPECT_EQ(run.odd(), on_disk(behind(gutter12, numbered_lines(1, 58)) + footer(gutter12, 1)));
  EXPECT_EQ(run.even(), on_disk(numbered_lines(59, 116) + footer("", 2)));
  EXPECT_EQ(run.titles().size(), 2u);
}

// The input's last line, without a line feed, gets one on its page: the page keeps
// its 66 lines, and the page file ends on a line end, ready for the next run's pages.
TEST(SplitPages, LastLineWithoutLineFeed) {
  struct Case {
    const char* what;
    int layout;
    std::string input;
    std::string even;  // without its CRs
  };
  // A line of 193: the 124 columns that fit behind the gutter end page 1, the rest opens page 2.
  const std::string long_rest = std::string(69, 'x');
  const Case cases[] = {
      {"66-line pages", 1, numbered_lines(1, 66) + "last", "last\n"},
      {"a numbered page, the line in the middle", 2, numbered_lines(1, 59) + "last",
       "line 59\nlast\n" + std::string(56, '\n') + footer("", 2)},
      {"a numbered page, the line at its end", 2, numbered_lines(1, 115) + "last",
       numbered_lines(59, 115) + "last\n" + footer("", 2)},
      {"a numbered page opened by the rest of a long line", 2,
       numbered_lines(1, 57) + std::string(124, 'y') + long_rest,
       long_rest + "\n" + std::string(57, '\n') + footer("", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SplitRun run(c.layout, gutter12);
    EXPECT_EQ(run.split(c.input), SplitResult::done);
    EXPECT_EQ(run.even(), on_disk(c.even));
    if (c.layout == 2) {
      EXPECT_EQ(count_of(run.even(), '\n'), 66u);
    }
  }
}

// A run that appends starts its pages on a sheet of their own: a short last page of
// 66-line pages is completed, and when the odd file holds a page more than the even
// file, the even file gets a blank page first. Files that hold other counts are
// refused, and nothing is written to them.
TEST(SplitPages, AppendingKeepsTheOddAndEvenPagesPaired) {
  const std::string blank = std::string(66, '\n');
  struct Case {
    const char* what;
    int layout;
    bool formfeeds;
    std::string odd_before, even_before;  // without CRs; empty: no such file
    std::string input;
    std::string odd_after, even_after;  // what this run appends, without CRs
    int odd_completed, even_completed;
    bool blank_page;
  };
  const Case cases[] = {
      {"a short odd page", 1, false, "hello\nworld\n", "", "again\n", std::string(64, '\n') + "|again\n", blank, 64, 0,
       true},
      {"short pages in both files", 1, false, numbered_lines(1, 66), numbered_lines(67, 70), "again\n", "|again\n",
       std::string(62, '\n'), 0, 62, false},
      {"numbered pages, the odd file a page ahead", 2, false, numbered_lines(1, 58) + footer("", 1), "",
       numbered_lines(1, 3), "|line 1\n|line 2\n|line 3\n" + std::string(55, '\n') + footer("|", 1), blank, 0, 0, true},
      {"pages ended by formfeeds, the odd file a page ahead", 1, true, numbered_lines(1, 2) + "\f", "", "again\n",
       "|again\r\f", "\f", 0, 0, true},
      {"formfeed pages, the even file inside a sheet", 3, false, "a\n\fc\n\f", "b\n", "x\n", "|x\n\f", "\f\f", 0, 0,
       true},
      // A numbered page cut at a line end (a killed run) is a short sheet like any other.
      {"a numbered page cut at a line end", 2, false, numbered_lines(1, 30), "", "x\n",
       std::string(36, '\n') + "|x\n" + std::string(57, '\n') + footer("|", 1), blank, 36, 0, true},
      {"numbered pages after 66-line pages and their blank page", 2, false, numbered_lines(1, 70), blank, "x\n",
       std::string(62, '\n') + "|x\n" + std::string(57, '\n') + footer("|", 1), blank, 62, 0, true},
      {"paired files", 2, false, numbered_lines(1, 58) + footer("", 1), numbered_lines(1, 58) + footer("", 2),
       numbered_lines(1, 1), "|line 1\n" + std::string(57, '\n') + footer("|", 1), "", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SplitRun run(c.layout, "|");
    run.request.formfeeds = c.formfeeds;
    if (!c.odd_before.empty()) write_file(run.dir.file("REPORT.1ST"), on_disk(c.odd_before));
    if (!c.even_before.empty()) write_file(run.dir.file("REPORT.2ND"), on_disk(c.even_before));
    ASSERT_EQ(run.split(c.input), SplitResult::done);
    EXPECT_EQ(run.odd(), on_disk(c.odd_before + c.odd_after));
    EXPECT_EQ(run.even(), on_disk(c.even_before + c.even_after));
    EXPECT_EQ(run.outcome.odd_lines_completed, c.odd_completed);
    EXPECT_EQ(run.outcome.even_lines_completed, c.even_completed);
    EXPECT_EQ(run.outcome.blank_page, c.blank_page);
  }
}

// A long line comes in pieces that fill a row of 136 columns at most, the gutter
// included: 124 columns behind a gutter of 12, 120 behind one of 16, 131 on an even
// page. Each piece is a line of the page; a line exactly as wide as a piece is
// followed by its line end alone, as the reader gives it.
TEST(SplitPages, LongLinesComeInPiecesEachALineOfItsOwnBehindTheGutter) {
  const std::string long_line = std::string(124, 'x') + std::string(16, 'y') + "\n";
  const std::string visible_124 = std::string(124, 'z') + "\n";
  SplitRun run(1, gutter12);
  // Two long lines make four pieces, so 62 more lines fill page 1 and line 63 starts page 2.
  EXPECT_EQ(run.split(long_line + visible_124 + numbered_lines(1, 62) + std::string(140, 'e') + "\n"),
            SplitResult::done);
  EXPECT_EQ(run.odd(),
            on_disk(gutter12 + std::string(124, 'x') + "\n" + gutter12 + std::string(16, 'y') + "\n" + gutter12 +
                    std::string(124, 'z') + "\n" + gutter12 + "\n" + behind(gutter12, numbered_lines(1, 62))));
  EXPECT_EQ(run.even(), on_disk(std::string(131, 'e') + "\n" + std::string(9, 'e') + "\n"));
  // Behind a gutter of 16, and a piece that opens the next page, read again for it:
  // the rest of an odd page's last line is cut as even pages cut it.
  const std::string gutter16(16, ' ');
  SplitRun wide(1, gutter16);
  EXPECT_EQ(wide.split(numbered_lines(1, 65) + std::string(260, 'v') + "\n"), SplitResult::done);
  EXPECT_EQ(wide.odd(), on_disk(behind(gutter16, numbered_lines(1, 65)) + gutter16 + std::string(120, 'v') + "\n"));
  EXPECT_EQ(wide.even(), on_disk(std::string(131, 'v') + "\n" + std::string(9, 'v') + "\n"));
  for (const SplitRun* r : {&run, &wide})
    for (const std::string& file : {r->odd(), r->even()})
      for (size_t from = 0, to; (to = file.find("\r\n", from)) != std::string::npos; from = to + 2)
        EXPECT_LE(line_columns(std::string_view(file).substr(from, to - from)), 136u);
  // A piece at a page's end ends there: the next page starts on a line of its own.
  SplitRun at_end(1, "");
  EXPECT_EQ(at_end.split(numbered_lines(1, 65) + std::string(140, 'w') + "\n"), SplitResult::done);
  EXPECT_EQ(at_end.odd(), on_disk(numbered_lines(1, 65) + std::string(131, 'w') + "\n"));
  EXPECT_EQ(at_end.even(), on_disk(std::string(9, 'w') + "\n"));
}

// Lines of "line N" from 1 to `count`, with the given lines put in their places.
std::string lines_with(int count, const std::map<int, std::string>& lines) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += (lines.contains(i) ? lines.at(i) : "line " + std::to_string(i)) + "\n";
  return text;
}

// The widths the splitter reports are those of the lines on paper: the gutter only on
// odd pages, tabs at their stops, a piece of a long line as wide as it is, and every
// line named by its number in the input, whichever way the reader took it.
TEST(SplitPages, TheWidestLineWrittenIsTold) {
  struct Case {
    const char* what;
    int layout;
    std::string gutter;
    std::string input;
    size_t widest;
    int64_t widest_line;
  };
  const std::string tabs12 = "a" + std::string(12, '\t') + "b";
  const Case cases[] = {
      {"a long line on an odd page, behind the gutter", 2, gutter12, lines_with(200, {{150, std::string(100, 'a')}}),
       112, 150},
      {"a long line on an even page", 2, gutter12, lines_with(200, {{100, std::string(100, 'a')}}), 100, 100},
      {"tabs at their stops", 2, gutter12, lines_with(20, {{5, tabs12}}), 109, 5},
      {"a CR LF line", 2, gutter12, lines_with(20, {{7, std::string(90, 'x') + "\r"}}), 102, 7},
      {"lines after a line in pieces keep their numbers", 1, gutter12,
       lines_with(200, {{70, std::string(200, 'x')}, {140, std::string(120, 'y')}}), 132, 140},
      {"pieces fill their rows behind the gutter and never fold", 1, gutter12,
       lines_with(100, {{10, std::string(300, 'x')}, {30, std::string(130, 'z')}}), 136, 10},
      {"a line of 131 on an even page is 131 wide", 1, gutter12, lines_with(100, {{70, std::string(140, 'z')}}), 131,
       70},
      {"a trailing break line on an even page", 3, std::string(16, ' '),
       lines_with(10,
                  {{4, "\f" + std::string(100, 'p')}, {8, std::string(110, 'q') + "\f"}, {9, std::string(90, 'r')}}),
       110, 8},
      {"a leading break line on an even page", 3, std::string(16, ' '),
       lines_with(10, {{4, "\f" + std::string(120, 'p')}, {8, std::string(50, 'q') + "\f"}, {9, std::string(90, 'r')}}),
       120, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SplitRun run(c.layout, c.gutter);
    ASSERT_EQ(run.split(c.input), SplitResult::done);
    const LineWidths& w = run.outcome.widths;
    EXPECT_EQ(w.widest, c.widest);
    EXPECT_EQ(w.widest_line, c.widest_line);
  }
}

// `n` empty lines.
std::string empty_lines(size_t n) { return std::string(n, '\n'); }

// An input and the page files it must give, "|" as the gutter; line feeds as
// written, any "\r\f" as it stands on disk.
struct PageFilesCase {
  const char* what;
  int layout;
  std::string input;
  std::string odd, even;
};

// Splits each case's input with numbered pages of `lines_per_page` text lines and the
// given formfeeds, expects its page files, then runs `more` on the run.
void expect_page_files(const std::vector<PageFilesCase>& cases, int lines_per_page, bool formfeeds,
                       const std::function<void(const PageFilesCase&, SplitRun&)>& more = {}) {
  for (const PageFilesCase& c : cases) {
    SCOPED_TRACE(c.what);
    SplitRun run(c.layout, "|", lines_per_page);
    run.request.formfeeds = formfeeds;
    EXPECT_EQ(run.split(c.input), SplitResult::done);
    EXPECT_EQ(run.odd(), on_disk(c.odd));
    EXPECT_EQ(run.even(), on_disk(c.even));
    if (more) more(c, run);
  }
}

TEST(SplitPages, AFormfeedEndsAFixedPageWhereItStands) {
  // Numbered pages of three text lines, so that a page and its footer stay short.
  // clang-format off
  const std::vector<PageFilesCase> cases = {
      {"text before the formfeed is the page's last line, text after it the next page's first", 1,
       "a\nb\fc\nd\n", "|a\n|b\n" + empty_lines(64), "c\nd\n"},
      {"a formfeed at a line's end", 1, "a\nb\f\nc\n", "|a\n|b\n" + empty_lines(64), "c\n"},
      {"a formfeed on a line of its own", 1, "a\n\f\nb\n", "|a\n" + empty_lines(65), "b\n"},
      {"a formfeed opening the page's first line is left out", 1, "\fa\nb\n", "|a\n|b\n", ""},
      {"a formfeed on a line of its own before the first page is left out", 1, "\f\na\n", "|a\n", ""},
      {"two formfeed lines in a row end one page", 1, "a\n\f\n\f\nb\n", "|a\n" + empty_lines(65), "b\n"},
      {"a formfeed after a full page", 1, numbered_lines(1, 66) + "\fnext\n", behind("|", numbered_lines(1, 66)),
       "next\n"},
      {"a formfeed as the 66th line's end", 1, numbered_lines(1, 65) + "end\fnext\n",
       behind("|", numbered_lines(1, 65)) + "|end\n", "next\n"},
      {"every formfeed of a line ends a page", 1, "a\fb\fc\n", "|a\n" + empty_lines(65) + "|c\n",
       "b\n" + empty_lines(65)},
      {"a formfeed as the input's last byte", 1, "a\n\f", "|a\n" + empty_lines(65), ""},
      {"numbered: the page is filled and gets its footer", 2, "a\nb\fc\nd\n",
       "|a\n|b\n" + empty_lines(1) + footer("|", 1), "c\nd\n" + empty_lines(1) + footer("", 2)},
      {"numbered: a formfeed opening the input is left out", 2, "\fa\n", "|a\n" + empty_lines(2) + footer("|", 1), ""},
  };
  // clang-format on
  expect_page_files(cases, 3, false);
}

TEST(SplitPages, WithFormfeedsEveryFixedPageEndsWithOneOnItsLastLine) {
  // clang-format off
  const std::vector<PageFilesCase> cases = {
      {"a short last page", 1, "a\nb\n", "|a\n|b\r\f", ""},
      {"a full page, then a short one", 1, numbered_lines(1, 67),
       behind("|", numbered_lines(1, 65)) + "|line 66\r\f", "line 67\r\f"},
      {"a last line without line feed", 1, "a\nb", "|a\n|b\r\f", ""},
      {"a page that a formfeed ended is filled to 66 lines first", 1, "a\fb\n", "|a\n" + empty_lines(64) + "\r\f",
       "b\r\f"},
      {"numbered pages end on their footer", 2, "a\nb\nc\nd\n",
       "|a\n|b\n|c\n\n\n|Page 1\n\n\n\n\n\r\f", "d\n\n\n\n\nPage 2\n\n\n\n\n\r\f"},
  };
  // clang-format on
  expect_page_files(cases, 3, true, [](const PageFilesCase& c, SplitRun& run) {
    // On sheets of 66 lines (Letter) and of 70 (A4), each page has a sheet of its own.
    for (int sheet_lines : {66, 70}) {
      EXPECT_EQ(printed_sheets(run.odd(), sheet_lines).size(), 1u) << sheet_lines;
      EXPECT_EQ(printed_sheets(run.even(), sheet_lines).size(), c.even.empty() ? 0u : 1u) << sheet_lines;
    }
  });
}

TEST(SplitPages, TabsAreSpacesOnOddPagesAndStayOnEvenPages) {
  // One text line a numbered page keeps the footers short.
  const std::vector<PageFilesCase> cases = {
      {"tabs from the line's start", 2, "a\tb\n\tc\td\n", "|a       b\n" + footer("|", 1), "\tc\td\n" + footer("", 2)},
      {"a UTF-8 character takes one column", 2, "\xC3\xA9\tx\n", "|\xC3\xA9       x\n" + footer("|", 1), ""},
      {"text before a formfeed", 1, "ab\tc\fd\te\n", "|ab      c\n" + std::string(65, '\n'), "d\te\n"},
      // Page 1 is empty, page 2 the first break line, page 3 the second.
      {"break lines without their formfeeds", 3, "\f\tx\n\fy\tz\n", "\f|y       z\n\f", "\tx\n\f"},
      {"the formfeed taken out of the middle of a line", 3, "ab\fc\td\n", "|abc     d\n\f", ""},
  };
  expect_page_files(cases, 1, false);
}

TEST(SplitPages, EmptyGutterLeavesOddPagesAndFootersUnindented) {
  SplitRun run(2, "");
  EXPECT_EQ(run.split(numbered_lines(1, 58)), SplitResult::done);
  EXPECT_EQ(run.odd(), on_disk(numbered_lines(1, 58) + footer("", 1)));
  EXPECT_EQ(run.even(), "");
}

TEST(SplitPages, CarriageReturnsAndCtrlZOfTheInputNeverReachThePageFiles) {
  SplitRun run(1, "");
  EXPECT_EQ(run.split("a\r\nb\rc\r\r\nd\n\x1Aignored\n"), SplitResult::done);
  EXPECT_EQ(run.odd(), "a\r\nbc\r\nd\r\n");
}

TEST(SplitPages, NulBytesAreWrittenWhole) {
  const std::string line("ab\0cd\n", 6);
  for (int layout : {1, 2, 3}) {
    SCOPED_TRACE(layout);
    SplitRun run(layout, gutter12);
    EXPECT_EQ(run.split(line + line), SplitResult::done);
    EXPECT_EQ(run.odd().substr(0, 2 * (12 + 7)), on_disk(gutter12 + line + gutter12 + line));
  }
}

TEST(SplitPages, RunningTwiceAppendsASecondCopy) {
  SplitRun run(2, gutter12);
  ASSERT_EQ(run.split(numbered_lines(1, 100)), SplitResult::done);
  const std::string odd = run.odd(), even = run.even();
  ASSERT_EQ(run.split_again(), SplitResult::done);
  EXPECT_EQ(run.odd(), odd + odd);
  EXPECT_EQ(run.even(), even + even);
}

TEST(SplitPages, ExistingPageFilesKeepTheirContents) {
  SplitRun run(1, "");
  const std::string before = on_disk(numbered_lines(1, 66));
  write_file(run.dir.file("REPORT.1ST"), before);
  EXPECT_EQ(run.split("new\n"), SplitResult::done);
  EXPECT_EQ(run.odd(), before + "new\r\n");
}

TEST(SplitPages, PageNumbersOfFourAndFiveDigitsAreWrittenInFull) {
  // One text line a page keeps ten thousand pages small.
  SplitRun run(2, "", 1);
  ASSERT_EQ(run.split(numbered_lines(1, 10000)), SplitResult::done);
  const std::vector<std::string> titles = run.titles();
  ASSERT_EQ(titles.size(), 10000u);
  EXPECT_EQ(titles[999], box_top_with(" Writing Page 1000 in REPORT.2ND "));
  EXPECT_EQ(titles[9999], box_top_with(" Writing Page 10000 in REPORT.2ND "));
  const std::string even = run.even();
  EXPECT_EQ(even.substr(even.size() - on_disk("line 10000\n" + footer("", 10000)).size()),
            on_disk("line 10000\n" + footer("", 10000)));
  EXPECT_NE(run.odd().find(on_disk("line 9999\n" + footer("", 9999))), std::string::npos);
}

TEST(SplitPages, TitlesWiderThanTheBoxAreNotShown) {
  // With this name the title takes 39 columns on page 1 and 40 on page 10, the
  // box's outer width; from page 100 on it would take 41.
  SplitRun run(1, "");
  ASSERT_EQ(run.split(std::string(66 * 100, '\n'), "abcdefghijklmno.txt"), SplitResult::done);
  const std::vector<std::string> titles = run.titles();
  ASSERT_EQ(titles.size(), 99u);
  EXPECT_EQ(titles[0], box_top_with(" Writing Page 1 in ABCDEFGHIJKLMNO.1ST "));
  EXPECT_EQ(titles[98], box_top_with(" Writing Page 99 in ABCDEFGHIJKLMNO.1ST "));
  EXPECT_EQ(run.machine.polls, 100);  // page 100 was still started
  EXPECT_EQ(count_of(read_file(run.dir.file("ABCDEFGHIJKLMNO.2ND")), '\n'), 50u * 66u);
}

TEST(SplitPages, PageFilesLandInTheDirectoryTheInputWasNamedWith) {
  struct Case {
    const char* typed;
    std::string directory, odd_name, even_name;
  };
  // The directory stays as typed, a dot in it included; only the base name is
  // upper-cased, and the titles name the page files as the files are named.
  const std::vector<Case> cases = {
      {"sub/report.txt", "sub", "sub/REPORT.1ST", "sub/REPORT.2ND"},
      {"Old.Files/notes", "Old.Files", "Old.Files/NOTES.1ST", "Old.Files/NOTES.2ND"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    SplitRun run(1, gutter12);
    std::filesystem::create_directory(run.dir.file(c.directory));
    EXPECT_EQ(run.split(numbered_lines(1, 70), c.typed), SplitResult::done);
    EXPECT_EQ(read_file(run.dir.file(c.odd_name)), on_disk(behind(gutter12, numbered_lines(1, 66))));
    EXPECT_EQ(read_file(run.dir.file(c.even_name)), on_disk(numbered_lines(67, 70)));
    EXPECT_EQ(run.titles(), (std::vector<std::string>{box_top_with(" Writing Page 1 in " + c.odd_name + " "),
                                                      box_top_with(" Writing Page 2 in " + c.even_name + " ")}));
    size_t beside_the_directory = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(run.dir.path()))
      ++beside_the_directory;
    EXPECT_EQ(beside_the_directory, 1u);  // nothing written outside it
  }
}

TEST(SplitPages, TitleIsABrightWriteInTheBoxBorder) {
  SplitRun run(1, "");
  run.p.screen.colours.background_colour = 0;  // monochrome: the box is 0x70 inside
  ASSERT_EQ(run.split("one\n"), SplitResult::done);
  ASSERT_GE(run.machine.box_attrs.size(), 2u);
  const std::string& after_title = run.machine.box_attrs[1];
  const std::string title = " Writing Page 1 in REPORT.1ST ";
  const size_t first = box_width / 2 - title.size() / 2;
  for (size_t c = 0; c < after_title.size(); ++c) {
    const bool in_title = c >= first && c < first + title.size();
    EXPECT_EQ(static_cast<uint8_t>(after_title[c]), in_title ? 0x7C : 0x74) << "column " << c;
  }
  EXPECT_EQ(run.p.screen.colours.window_attr, 0x70);
  EXPECT_EQ(run.p.screen.colours.border_attr, 0x74);
}

TEST(SplitPages, EscAtAPageStartLeavesTheWholePagesWrittenSoFar) {
  const std::string input = numbered_lines(1, 300);
  struct Case {
    int layout;
    std::string odd, even;
  };
  const std::vector<Case> cases = {
      {1, behind(gutter12, numbered_lines(1, 66)), numbered_lines(67, 132)},
      {2, behind(gutter12, numbered_lines(1, 58)) + footer(gutter12, 1), numbered_lines(59, 116) + footer("", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    SplitRun run(c.layout, gutter12);
    run.machine.key_at_poll = 3;
    EXPECT_EQ(run.split(input), SplitResult::escaped);
    EXPECT_EQ(run.odd(), on_disk(c.odd));
    EXPECT_EQ(run.even(), on_disk(c.even));
    EXPECT_EQ(run.titles().size(), 2u);
    // The run ends at once: the box stays on the screen.
    EXPECT_EQ(run.p.screen.kit.open_windows(), 1u);
    EXPECT_EQ(run.p.screen.kit.topmost(), run.p.screen.windows.progress);
  }
}

TEST(SplitPages, EscBeforeTheFirstPageLeavesNoPageFileThisRunCreated) {
  // Files that were there before are left as they were, empty or not.
  struct Case {
    const char* what;
    int layout;
    bool odd_existed, even_existed;
  };
  const std::vector<Case> cases = {
      {"neither file existed", 1, false, false},
      {"neither file existed, formfeed pages", 3, false, false},
      {"the odd file existed, empty", 2, true, false},
      {"both files existed, with a page each", 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SplitRun run(c.layout, gutter12);
    const std::string old_page = on_disk(numbered_lines(1, 66));  // a whole page, which may be appended to
    if (c.odd_existed) write_file(run.dir.file("REPORT.1ST"), c.even_existed ? old_page : "");
    if (c.even_existed) write_file(run.dir.file("REPORT.2ND"), old_page);
    run.machine.key_at_poll = 1;
    EXPECT_EQ(run.split(numbered_lines(1, 100)), SplitResult::escaped);
    EXPECT_EQ(file_exists(run.dir.file("REPORT.1ST")), c.odd_existed);
    EXPECT_EQ(file_exists(run.dir.file("REPORT.2ND")), c.even_existed);
    if (c.even_existed) {
      EXPECT_EQ(run.even(), old_page);
    }
    EXPECT_TRUE(run.titles().empty());
  }
}

TEST(SplitPages, CtrlCAtAPageStartEndsTheProgramWithTheWholePagesFlushed) {
  SplitRun run(1, "");
  run.machine.key_at_poll = 2;
  run.machine.key_word = key::ctrl_c;
  try {
    run.split(numbered_lines(1, 200));
    ADD_FAILURE() << "Ctrl-C did not end the program";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 0);
  }
  EXPECT_EQ(run.odd(), on_disk(numbered_lines(1, 66)));
  EXPECT_EQ(run.even(), "");
}

TEST(SplitPages, OtherKeysAtAPageStartAreTakenAndIgnored) {
  SplitRun run(1, "");
  run.machine.key_at_poll = 1;
  run.machine.key_word = key::enter;
  EXPECT_EQ(run.split(numbered_lines(1, 70)), SplitResult::done);
  EXPECT_EQ(run.machine.keys_left(), 0u);
  EXPECT_EQ(run.even(), on_disk(numbered_lines(67, 70)));
}

// ---- Files that cannot be used -------------------------------------------------

// The message window's text rows, seen while it waits for its key.
struct MessageSeen {
  std::vector<std::string> rows;
  VideoMemory video;  // the screen when the key was waited for
  uint8_t border_attr = 0, window_attr = 0;
  bool waited = false;
};

// Records the message window's rows when the program waits for a key, and presses
// one then (a key typed earlier would be taken by the polls at the page starts).
void capture_message(SplitRun& run, MessageSeen& seen) {
  run.machine.on_wait = [&seen](ScriptedMachine& m) {
    seen.waited = true;
    seen.video = m.video();
    for (int r = 7; r <= 15; ++r) seen.rows.push_back(screen_row_text(m.video(), r, 11, 58));
    seen.border_attr = m.video().at(7, 11).attr;
    seen.window_attr = m.video().at(8, 12).attr;
    if (m.keys_left() == 0) m.press(key::enter, m.now());
  };
}

bool message_shows(const MessageSeen& seen, const std::string& text) {
  for (const std::string& row : seen.rows)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

// "refused" after a refusal as it must be: the failed result, one bell, the key
// taken, every window closed; otherwise what was not so.
std::string refusal_of(SplitRun& run, SplitResult result, const MessageSeen& seen) {
  std::string wrong;
  if (result != SplitResult::failed) wrong += " not failed;";
  if (!seen.waited) wrong += " no key waited for;";
  if (run.machine.keys_left() != 0) wrong += " a key left;";
  if (run.machine.bells() != 1) wrong += " " + std::to_string(run.machine.bells()) + " bells;";
  if (run.p.screen.kit.open_windows() != 0) wrong += " windows left open;";
  if (run.p.screen.windows.message != nullptr || run.p.screen.windows.progress != nullptr) wrong += " a slot left set;";
  return wrong.empty() ? "refused" : "wrong:" + wrong;
}

void expect_refused(SplitRun& run, SplitResult result, const MessageSeen& seen) {
  EXPECT_EQ(refusal_of(run, result, seen), "refused");
}

// The message window's inside rows as seen, blanks at their ends left out, one line
// each: for runs in a child process, which hand back text.
std::string message_rows(const MessageSeen& seen, int height) {
  std::string rows;
  for (int r = 8; r < 8 + height; ++r) {
    std::string row = screen_row_text(seen.video, r, 12, 56);
    row.erase(row.find_last_not_of(' ') + 1);
    rows += row + "\n";
  }
  return rows;
}

// The message of a page file that is not written to: its name, and `reason`.
std::vector<std::string> page_file_message(const std::string& first, const std::string& name, const std::string& reason,
                                           const std::string& last) {
  return {"",
          "   " + first,
          "     " + name,
          reason.empty() ? "" : "     " + reason,
          "",
          "   " + last,
          "   Press any key to continue..."};
}

TEST(SplitFaults, InputNamedAsItsOwnPageFileIsNotAppendedTo) {
  SplitRun run(1, gutter12);
  MessageSeen seen;
  capture_message(run, seen);
  const std::string input = numbered_lines(1, 100);
  write_file(run.dir.file("REPORT.1ST"), input);
  expect_refused(run, run.split_again("REPORT.1ST"), seen);
  expect_window(seen.video, 7, 11, 56, 6,
                {"", "   The file to print is itself one of the page files:", "     REPORT.1ST",
                 "   Pagetwin will not append to the file it is reading.", "", "   Press any key to continue..."});
  EXPECT_EQ(seen.border_attr, 0x74);
  EXPECT_EQ(seen.window_attr, 0x71);
  EXPECT_EQ(run.odd(), input);
  EXPECT_FALSE(file_exists(run.dir.file("REPORT.2ND")));
  EXPECT_TRUE(run.titles().empty());
}

TEST(SplitFaults, InputReachedThroughAnotherNameIsRecognised) {
  struct Case {
    const char* how;
    const char* page_file;
    bool symbolic;
  };
  for (const Case& c :
       {Case{"hard link as even file", "REPORT.2ND", false}, Case{"symbolic link as odd file", "REPORT.1ST", true}}) {
    SCOPED_TRACE(c.how);
    SplitRun run(1, gutter12);
    MessageSeen seen;
    capture_message(run, seen);
    const std::string input = numbered_lines(1, 100);
    write_file(run.dir.file("report.txt"), input);
    if (c.symbolic)
      std::filesystem::create_symlink("report.txt", run.dir.file(c.page_file));
    else
      std::filesystem::create_hard_link(run.dir.file("report.txt"), run.dir.file(c.page_file));
    expect_refused(run, run.split_again(), seen);
    EXPECT_TRUE(message_shows(seen, "The file to print is itself one of the page files:"));
    EXPECT_TRUE(message_shows(seen, c.page_file));
    EXPECT_EQ(read_file(run.dir.file("report.txt")), input);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(run.dir.path())) ++entries;
    EXPECT_EQ(entries, 2u);  // nothing created
  }
}

TEST(SplitFaults, PageFilesThatAreOneFileAreRefused) {
  // Existing already, or only once the odd file has been created: either way
  // nothing is written and nothing of this run is left.
  for (bool odd_exists : {true, false}) {
    SCOPED_TRACE(odd_exists);
    SplitRun run(1, gutter12);
    MessageSeen seen;
    capture_message(run, seen);
    if (odd_exists) write_file(run.dir.file("REPORT.1ST"), "kept\r\n");
    std::filesystem::create_symlink("REPORT.1ST", run.dir.file("REPORT.2ND"));
    expect_refused(run, run.split(numbered_lines(1, 100)), seen);
    EXPECT_TRUE(message_shows(seen, "The two page files are one and the same file:"));
    EXPECT_TRUE(message_shows(seen, "REPORT.2ND"));
    EXPECT_EQ(file_exists(run.dir.file("REPORT.1ST")), odd_exists);
    if (odd_exists) {
      EXPECT_EQ(run.odd(), "kept\r\n");
    }
  }
}

TEST(SplitFaults, PageFileThatCannotBeOpenedIsNamedWithItsReason) {
  // The page files go into a directory that is a regular file.
  SplitRun run(1, gutter12);
  MessageSeen seen;
  capture_message(run, seen);
  write_file(run.dir.file("plain"), "");
  run.request.output_dir = "plain";
  expect_refused(run, run.split(numbered_lines(1, 100)), seen);
  expect_window(seen.video, 7, 11, 56, 7,
                page_file_message("A page file couldn't be opened or created:", "plain/REPORT.1ST", "Not a directory",
                                  "No pages were written."));
  EXPECT_EQ(read_file(run.dir.file("report.txt")), numbered_lines(1, 100));
}

// Whatever stands at a page file's name and is not a regular file is named with what
// it is and left as it was; nothing is written, and the other page file, made for
// the run, is taken away again. A link is not followed, wherever it leads.
TEST(SplitFaults, PageFileNamesThatAreNotPlainFilesAreRefused) {
  struct Case {
    const char* what;
    const char* name;
    std::function<std::string(const std::string& path)> make;  // empty, or why it cannot be made here
    const char* kind;
  };
  const auto made = [](bool ok) { return ok ? std::string() : std::string(std::strerror(errno)); };
  const std::vector<Case> cases = {
      {"symbolic link to a file", "REPORT.1ST",
       [&](const std::string& path) { return made(symlink("target.txt", path.c_str()) == 0); }, "a symbolic link"},
      {"symbolic link to a device", "REPORT.2ND",
       [&](const std::string& path) { return made(symlink("/dev/tty", path.c_str()) == 0); }, "a symbolic link"},
      {"FIFO", "REPORT.2ND", [&](const std::string& path) { return made(mkfifo(path.c_str(), 0644) == 0); }, "a FIFO"},
      {"device", "REPORT.1ST",
       [&](const std::string& path) { return made(mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0); },
       "a device"},
      {"socket", "REPORT.2ND",
       [&](const std::string& path) {
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         if (path.size() >= sizeof address.sun_path) return std::string("the name is too long for a socket");
         std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
         const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         const bool bound = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
         const std::string why = made(bound);
         if (fd >= 0) close(fd);
         return why;
       },
       "a socket"},
      {"directory", "REPORT.1ST", [&](const std::string& path) { return made(mkdir(path.c_str(), 0755) == 0); },
       "a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SplitRun run(1, gutter12);
    MessageSeen seen;
    capture_message(run, seen);
    write_file(run.dir.file("target.txt"), "a file the link leads to\n");
    const std::string path = run.dir.file(c.name);
    if (const std::string why_not = c.make(path); !why_not.empty()) {
      // A row this machine cannot set up is told, and the other rows still run.
      std::cout << "row not run here: " << c.what << ": " << why_not << "\n";
      continue;
    }
    struct stat before {};
    ASSERT_EQ(lstat(path.c_str(), &before), 0);
    expect_refused(run, run.split(numbered_lines(1, 100)), seen);
    expect_window(seen.video, 7, 11, 56, 7,
                  page_file_message("A page file's name is not a plain file:", c.name,
                                    std::string("It is ") + c.kind + ".", "No pages were written."));
    struct stat after {};
    EXPECT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(read_file(run.dir.file("target.txt")), "a file the link leads to\n");
    EXPECT_FALSE(file_exists(run.dir.file(std::string(c.name) == "REPORT.1ST" ? "REPORT.2ND" : "REPORT.1ST")));
  }
}

TEST(SplitFaults, ExistingOddFileIsLeftAsItWasWhenTheEvenFileFails) {
  SplitRun run(1, gutter12);
  MessageSeen seen;
  capture_message(run, seen);
  write_file(run.dir.file("REPORT.1ST"), "");
  write_file(run.dir.file("plain"), "");
  std::filesystem::create_symlink("plain/x", run.dir.file("REPORT.2ND"));
  expect_refused(run, run.split(numbered_lines(1, 10)), seen);
  EXPECT_TRUE(file_exists(run.dir.file("REPORT.1ST")));  // not this run's: kept, though empty
}

TEST(SplitFaults, LongPageFileNameIsShownByItsEnd) {
  // The input's name fits the file system; with ".1ST" added the page file's does not.
  const std::string typed(252, 'q');
  SplitRun run(1, gutter12);
  MessageSeen seen;
  capture_message(run, seen);
  expect_refused(run, run.split("text\n", typed), seen);
  EXPECT_TRUE(message_shows(seen, "File name too long"));
  EXPECT_TRUE(message_shows(seen, "..." + std::string(43, 'Q') + ".1ST"));
  EXPECT_FALSE(message_shows(seen, std::string(50, 'Q')));
}

TEST(SplitFaults, InputThatCannotBeOpenedAgain) {
  SplitRun run(1, gutter12);
  MessageSeen seen;
  capture_message(run, seen);
  expect_refused(run, run.split_again("gone.txt"), seen);
  EXPECT_TRUE(message_shows(seen, "The file to print couldn't be opened again:"));
  EXPECT_TRUE(message_shows(seen, "gone.txt"));
  EXPECT_TRUE(message_shows(seen, "No such file or directory"));
  EXPECT_FALSE(file_exists(run.dir.file("GONE.1ST")));
  EXPECT_FALSE(file_exists(run.dir.file("GONE.2ND")));
}

// Splits `input` in a child process whose REPORT.1ST lies on a full disk (see
// put_on_full_disk): whether it was refused as it must be, the message's rows, and
// the polls, as text; or "skip: why".
std::string split_onto_full_disk(SplitRun& run, const ScratchDir& disk, const std::string& input) {
  return in_child([&] {
    const std::string why_not = put_on_full_disk(run.dir.file("REPORT.1ST"), disk.path().string());
    if (!why_not.empty()) return "skip: " + why_not;
    MessageSeen seen;
    capture_message(run, seen);
    const SplitResult result = run.split(input);
    return refusal_of(run, result, seen) + "\n" + message_rows(seen, 7) + "polls " + std::to_string(run.machine.polls);
  });
}

const std::string disk_full_message =
    "refused\n\n   A page file couldn't be written:\n     REPORT.1ST\n     No space left on device\n\n"
    "   They keep whole pages: 0 odd, 0 even.\n   Press any key to continue...\n";

TEST(SplitFaults, DiskFullIsReportedAndEndsTheWriting) {
  // A small input fails when the files are closed; a large one at a page start,
  // once the first block has gone out, and no further page is started.
  struct Case {
    const char* what;
    int lines;
  };
  for (const Case& c : {Case{"one page", 50}, Case{"small input", 100}, Case{"large input", 200000}}) {
    SCOPED_TRACE(c.what);
    SplitRun run(1, gutter12);
    ScratchDir disk;
    const std::string shown = split_onto_full_disk(run, disk, numbered_lines(1, c.lines));
    if (shown.starts_with("skip: ")) GTEST_SKIP() << shown.substr(6);
    EXPECT_TRUE(shown.starts_with(disk_full_message)) << shown;
    const int pages = (c.lines + 65) / 66;
    if (c.lines > 100000) {
      EXPECT_LT(std::stoi(shown.substr(shown.rfind(' ') + 1)), pages);
    }
    // The odd file took no page, so the even file this run created is cut back to
    // nothing, and is not left behind.
    EXPECT_FALSE(file_exists(run.dir.file("REPORT.2ND")));
  }
}

TEST(SplitFaults, WriteErrorFoundWhenEscEndsTheRunIsReported) {
  // The pages before ESC are still in the writer's buffer when ESC comes; the odd
  // file takes none of them, and the even file's page is cut back with it.
  SplitRun run(1, gutter12);
  ScratchDir disk;
  run.machine.key_at_poll = 3;
  const std::string shown = split_onto_full_disk(run, disk, numbered_lines(1, 300));
  if (shown.starts_with("skip: ")) GTEST_SKIP() << shown.substr(6);
  EXPECT_TRUE(shown.starts_with(disk_full_message)) << shown;
  EXPECT_FALSE(file_exists(run.dir.file("REPORT.2ND")));
}

TEST(SplitFaults, FileSizeLimitIsReportedAsAWriteError) {
  // The odd file reaches the limit inside its fourth page: both files keep three.
  ScratchDir dir;
  const std::string input = numbered_lines(1, 1000);
  write_file(dir.file("report.txt"), input);
  SplitRun whole(1, gutter12);
  ASSERT_EQ(whole.split(input), SplitResult::done);
  const std::string odd_kept = first_lines(whole.odd(), 3 * 66), even_kept = first_lines(whole.even(), 3 * 66);
  // The limit is set in a child process, which reports the result and what it showed.
  const rlim_t limit_bytes = odd_kept.size() + 100;
  const std::string shown = in_child([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{limit_bytes, limit_bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
    SplitMachine machine;
    ScreenContext screen(machine);
    screen.colours = ColourScheme{1, 0x71, 0x74};
    std::string rows;
    machine.on_wait = [&rows](ScriptedMachine& m) {
      for (int r = 7; r <= 15; ++r) rows += screen_row_text(m.video(), r, 11, 58) + "|";
      m.press(key::enter, m.now());
    };
    const SplitResult result =
        split_on_screen(screen, SplitRequest{dir.file("report.txt"), gutter12, Layout::fixed}).result;
    return std::to_string(static_cast<int>(result)) + "|" + rows;
  });
  EXPECT_EQ(shown.substr(0, 2), "2|");
  EXPECT_NE(shown.find("A page file couldn't be written:"), std::string::npos);
  EXPECT_NE(shown.find("REPORT.1ST"), std::string::npos);
  EXPECT_NE(shown.find("File too large"), std::string::npos);
  EXPECT_NE(shown.find("They keep whole pages: 3 odd, 3 even."), std::string::npos) << shown;
  EXPECT_EQ(read_file(dir.file("REPORT.1ST")), odd_kept);
  EXPECT_EQ(read_file(dir.file("REPORT.2ND")), even_kept);
}

TEST(SplitFaults, ReadErrorOfTheInputIsReported) {
  // Reading this process's own memory from its start fails with an I/O error.
  SplitRun run(1, gutter12);
  MessageSeen seen;
  capture_message(run, seen);
  std::filesystem::create_symlink("/proc/self/mem", run.dir.file("memory"));
  expect_refused(run, run.split_again("memory"), seen);
  EXPECT_TRUE(message_shows(seen, "The file to print couldn't be read to its end:"));
  EXPECT_TRUE(message_shows(seen, "Input/output error"));
  EXPECT_TRUE(message_shows(seen, "The page files are incomplete."));
  EXPECT_FALSE(file_exists(run.dir.file("MEMORY.1ST")));
  EXPECT_FALSE(file_exists(run.dir.file("MEMORY.2ND")));
}

// The input changes at the second page start: the pages may not match it, and the
// message says how it changed.
TEST(SplitFaults, InputThatChangesDuringTheSplitIsTold) {
  const std::string input = numbered_lines(1, 300);
  const std::string size = std::to_string(input.size());
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> change;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"grown", [&](const std::string& path) { write_file(path, input + "one more line\n"); },
       "Its size went from " + size + " to " + std::to_string(input.size() + 14) + " bytes."},
      {"shrunk", [](const std::string& path) { std::filesystem::resize_file(path, 100); },
       "Its size went from " + size + " to 100 bytes."},
      {"rewritten in place",
       [&](const std::string& path) {
         write_file(path, "LINE" + input.substr(4));
         const timespec times[2] = {{0, UTIME_OMIT}, {946684800, 0}};  // a time it cannot have had
         utimensat(AT_FDCWD, path.c_str(), times, 0);
       },
       "It was modified while its pages were written."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SplitRun run(2, gutter12);
    MessageSeen seen;
    capture_message(run, seen);
    run.machine.at_poll = [&](int poll) {
      if (poll == 2) c.change(run.dir.file("report.txt"));
    };
    expect_refused(run, run.split(input), seen);
    expect_window(seen.video, 7, 11, 56, 7,
                  page_file_message("The file to print changed while it was split:", "report.txt", c.reason,
                                    "The page files may not match the file."));
  }
}

// ---- Two runs on the same page files ---------------------------------------------

// A page file that another run holds: this run says so, and writes, empties and
// leaves nothing.
TEST(SplitLocks, PageFileLockedByAnotherRunIsLeftAlone) {
  struct Case {
    const char* locked;
    bool other_exists;
    bool replace;
  };
  const std::string page = on_disk(numbered_lines(1, 66));
  for (const Case& c :
       {Case{"REPORT.1ST", true, false}, Case{"REPORT.2ND", false, false}, Case{"REPORT.1ST", true, true}}) {
    SCOPED_TRACE(std::string(c.locked) + (c.replace ? ", replacing" : ""));
    SplitRun run(1, gutter12);
    run.request.replace = c.replace;
    MessageSeen seen;
    capture_message(run, seen);
    const std::string locked = run.dir.file(c.locked);
    const std::string other = run.dir.file(std::string(c.locked) == "REPORT.1ST" ? "REPORT.2ND" : "REPORT.1ST");
    write_file(locked, page);
    if (c.other_exists) write_file(other, page);
    // The other run's lock, on a descriptor of its own.
    const int holder = open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    expect_refused(run, run.split(numbered_lines(1, 100)), seen);
    close(holder);
    expect_window(
        seen.video, 7, 11, 56, 7,
        {"", "   A page file is in use:", "     " + std::string(c.locked) + " is being written by another run.", "",
         "   Let that run finish, then start this one again.", "   No pages were written.",
         "   Press any key to continue..."});
    EXPECT_EQ(read_file(locked), page);
    if (c.other_exists) {
      EXPECT_EQ(read_file(other), page);
    } else {
      EXPECT_FALSE(file_exists(other));
    }
  }
}

// Both locks are held while the pages are written, and given back at the end.
TEST(SplitLocks, BothPageFilesAreLockedForTheWholeSplit) {
  SplitRun run(1, gutter12);
  const auto lockable = [&run](const char* name) {
    const int fd = open(run.dir.file(name).c_str(), O_RDONLY | O_CLOEXEC);
    const bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) close(fd);
    return free;
  };
  std::string while_writing;
  run.machine.at_poll = [&](int poll) {
    if (poll == 2) while_writing = std::to_string(lockable("REPORT.1ST")) + std::to_string(lockable("REPORT.2ND"));
  };
  ASSERT_EQ(run.split(numbered_lines(1, 200)), SplitResult::done);
  EXPECT_EQ(while_writing, "00");
  EXPECT_TRUE(lockable("REPORT.1ST"));
  EXPECT_TRUE(lockable("REPORT.2ND"));
}

// ---- A crash in the middle -------------------------------------------------------

// Whole pages of 66 lines in a page file of layout 2; -1 when the file ends inside one.
long whole_pages_in(const std::string& file) {
  const size_t lines = count_of(file, '\n');
  if (lines % 66 != 0 || (!file.empty() && !file.ends_with("\r\n"))) return -1;
  return static_cast<long>(lines / 66);
}

// Every early end of a large split (an exit signal at several page starts, Esc, a
// file-size limit, a small file system that fills up) leaves both files on whole
// pages, each the start of what a whole run writes, the odd file level with the even
// one or a page ahead; a message tells the pages that each kept. A rerun appends
// behind them.
TEST(SplitCrash, EveryEarlyEndLeavesWholePagesAtMostOnePageApart) {
  const std::string input = numbered_lines(1, 400000);
  SplitRun whole(2, gutter12);
  ASSERT_EQ(whole.split(input), SplitResult::done);
  const std::string odd_whole = whole.odd(), even_whole = whole.even();
  enum class End { signal, escape, size_limit, full_disk };
  struct Case {
    const char* what;
    End end;
    int at_poll;   // the page start of a signal or Esc
    size_t limit;  // bytes of the file-size limit or of the small file system
  };
  for (const Case& c :
       {Case{"a signal at page 2", End::signal, 2, 0}, Case{"a signal at page 301", End::signal, 301, 0},
        Case{"a signal at page 3001", End::signal, 3001, 0}, Case{"Esc at page 1500", End::escape, 1500, 0},
        Case{"a file-size limit", End::size_limit, 0, 3u << 20},
        Case{"a small file system", End::full_disk, 0, 2u << 20}}) {
    SCOPED_TRACE(c.what);
    SplitRun run(2, gutter12);
    write_file(run.dir.file("report.txt"), input);
    const std::string disk = run.dir.file("disk");
    std::filesystem::create_directory(disk);
    // In a child for the limits, which reports what it saw: the small file system goes with it.
    const std::string seen = in_child([&] {
      if (c.end == End::full_disk) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
          return std::string("skip: no mount namespace of its own");
        const std::string size = "size=" + std::to_string(c.limit);
        if (mount("pagetwin-test", disk.c_str(), "tmpfs", 0, size.c_str()) != 0)
          return std::string("skip: no small file system of its own");
        run.request.output_dir = disk;
      }
      if (c.end == End::size_limit) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{c.limit, c.limit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("skip: no file-size limit");
      }
      if (c.end == End::escape) run.machine.key_at_poll = c.at_poll;
      if (c.end == End::signal)
        run.machine.at_poll = [&](int poll) {
          if (poll == c.at_poll) run.machine.exit_program(128 + SIGTERM);
        };
      MessageSeen message;
      capture_message(run, message);
      EarlyEnd early_end;
      run.request.early_end = &early_end;
      std::string result;
      try {
        result = std::to_string(static_cast<int>(run.split_again()));
      } catch (const ProgramExit& exit) {
        result = "exit " + std::to_string(exit.status);
      }
      // What the split left for its caller: the pages kept at Esc or a signal.
      if (early_end.ended)
        result += " kept " + std::to_string(early_end.kept.odd_pages) + " " +
                  std::to_string(early_end.kept.even_pages) + " " + std::to_string(early_end.kept.cut_error);
      const std::string dir = c.end == End::full_disk ? disk : run.dir.path().string();
      result += "|" + (message.waited ? message_rows(message, 7) : std::string("no message\n")) + "|";
      result += read_file(dir + "/REPORT.1ST") + "|" + read_file(dir + "/REPORT.2ND");
      return result;
    });
    if (seen.starts_with("skip: ")) {
      // A row this machine cannot set up is told, and the other rows still run.
      std::cout << "row not run here: " << c.what << ": " << seen.substr(6) << "\n";
      continue;
    }
    const size_t bar = seen.find('|'), files = seen.find('|', bar + 1);
    ASSERT_NE(files, std::string::npos) << seen.substr(0, 200);
    const std::string result = seen.substr(0, bar), message = seen.substr(bar + 1, files - bar - 1);
    const size_t between = seen.find('|', files + 1);
    const std::string odd = seen.substr(files + 1, between - files - 1), even = seen.substr(between + 1);
    EXPECT_TRUE(odd_whole.starts_with(odd));
    EXPECT_TRUE(even_whole.starts_with(even));
    const long odd_pages = whole_pages_in(odd), even_pages = whole_pages_in(even);
    EXPECT_GE(even_pages, 0);
    EXPECT_TRUE(odd_pages == even_pages || odd_pages == even_pages + 1) << odd_pages << " and " << even_pages;
    switch (c.end) {
      case End::signal:
        EXPECT_EQ(result, "exit 143 kept " + std::to_string(odd_pages) + " " + std::to_string(even_pages) + " 0");
        EXPECT_EQ(odd_pages + even_pages, c.at_poll - 1) << "every page started before the signal";
        break;
      case End::escape:
        EXPECT_EQ(result, std::to_string(static_cast<int>(SplitResult::escaped)) + " kept " +
                              std::to_string(odd_pages) + " " + std::to_string(even_pages) + " 0");
        EXPECT_EQ(odd_pages + even_pages, c.at_poll - 1);
        break;
      case End::size_limit:
      case End::full_disk:
        EXPECT_EQ(result, std::to_string(static_cast<int>(SplitResult::failed))) << "its message tells the pages";
        EXPECT_NE(message.find("They keep whole pages: " + std::to_string(odd_pages) + " odd, " +
                               std::to_string(even_pages) + " even."),
                  std::string::npos)
            << message;
        EXPECT_LT(odd.size(), c.limit);
        // The limit holds the odd file to within a page of it. The small file system
        // holds both files, and the two writers fill it between them in batches, one
        // maybe far ahead of the other before the cut back: its reason tells it was full.
        if (c.end == End::size_limit)
          EXPECT_GT(odd.size() + 8000, c.limit) << "the file filled up";
        else
          EXPECT_NE(message.find(std::strerror(ENOSPC)), std::string::npos) << message;
        break;
    }
    // Whole pages take the next run's pages behind them, the even file first a blank
    // page when the odd one is a page ahead.
    if (c.end == End::full_disk) continue;
    ASSERT_EQ(run.split_again(), SplitResult::done);
    const std::string blank = odd_pages == even_pages + 1 ? on_disk(std::string(66, '\n')) : "";
    EXPECT_TRUE(run.odd() == odd + odd_whole);
    EXPECT_TRUE(run.even() == even + blank + even_whole) << odd_pages << " and " << even_pages;
  }
}

// A split killed (SIGKILL: nothing flushed, nothing unwound) once blocks have gone
// out: each file holds the start of what a whole run writes, cut wherever its last
// block ended. A rerun appends only to files whose sheets pair, and refuses a file
// that ends inside a line.
TEST(SplitCrash, KilledMidSplitLeavesTheStartOfEachFile) {
  const std::string input = numbered_lines(1, 400000);
  SplitRun whole(2, gutter12);
  ASSERT_EQ(whole.split(input), SplitResult::done);
  const std::string odd_whole = whole.odd(), even_whole = whole.even();
  SplitRun run(2, gutter12);
  const std::string died = in_child([&] {
    run.machine.at_poll = [&](int) {
      struct stat st {};
      if (stat(run.dir.file("REPORT.2ND").c_str(), &st) == 0 && st.st_size > (1 << 20)) raise(SIGKILL);
    };
    run.split(input);
    return std::string("the split ended before the kill");
  });
  ASSERT_EQ(died, "the child died of signal " + std::to_string(SIGKILL));
  const std::string odd = run.odd(), even = run.even();
  EXPECT_TRUE(odd_whole.starts_with(odd));
  EXPECT_TRUE(even_whole.starts_with(even));
  EXPECT_EQ(even.size() % write_block_size, 0u) << "whole blocks";

  // The rerun refuses the first file that ends inside a line, and writes nothing. A
  // file cut at a line end has a short last sheet, which the rerun completes with
  // empty lines, as it completes any short last sheet, when the sheets still pair.
  MessageSeen seen;
  capture_message(run, seen);
  const auto ends_on_line_end = [](const std::string& file) { return file.empty() || file.ends_with("\r\n"); };
  const auto sheets_in = [](const std::string& file) { return static_cast<long>((count_of(file, '\n') + 65) / 66); };
  const auto completion = [](const std::string& file) {
    std::string lines;
    for (size_t n = (66 - count_of(file, '\n') % 66) % 66; n > 0; --n) lines += "\r\n";
    return lines;
  };
  const bool odd_ends_line = ends_on_line_end(odd), even_ends_line = ends_on_line_end(even);
  const long odd_sheets = sheets_in(odd), even_sheets = sheets_in(even);
  if (odd_ends_line && even_ends_line && (odd_sheets == even_sheets || odd_sheets == even_sheets + 1)) {
    ASSERT_EQ(run.split_again(), SplitResult::done);
    EXPECT_TRUE(run.odd().starts_with(odd + completion(odd) + odd_whole.substr(0, 100)));
    return;
  }
  expect_refused(run, run.split_again(), seen);
  // Sheets that no longer pair are refused as such, by the pairing check.
  if (!odd_ends_line || !even_ends_line) {
    EXPECT_TRUE(message_shows(seen, "A page file was cut short, or ends inside a page:"));
    EXPECT_TRUE(message_shows(seen, odd_ends_line ? "REPORT.2ND" : "REPORT.1ST"));
  }
  EXPECT_TRUE(run.odd() == odd);
  EXPECT_TRUE(run.even() == even);
}

// ---- Taking the pages back out ------------------------------------------------

// The pages of layouts 1 and 2 in their plain form, worked out from the lines as
// read: `length` lines a page; a formfeed ends its page, the text before it a line
// of its own, the text after it (more than a line feed) the next page's first line;
// a formfeed with nothing before it on its page is left out.
struct FixedPageModel {
  std::vector<std::string> lines;
  bool by_formfeed = false;
};
std::vector<FixedPageModel> fixed_pages_of(const std::string& path, const std::string& gutter, size_t length) {
  std::vector<FixedPageModel> pages;
  FixedPageModel page;
  const auto end_page = [&] {
    pages.push_back(page);
    page = FixedPageModel{};
  };
  // Each line is read for the page it goes to; what follows a formfeed that ends a
  // page is read again for the next.
  PageLines source(path, gutter.size());
  const auto odd_page = [&] { return pages.size() % 2 == 0; };
  for (std::string text; source.next(odd_page(), text);) {
    for (;;) {
      const size_t at = text.find('\f');
      if (at == std::string::npos) {
        page.lines.push_back(text);
        if (page.lines.size() == length) end_page();
        break;
      }
      if (at > 0) page.lines.push_back(text.substr(0, at) + "\n");
      const bool ends_page = !page.lines.empty();
      if (ends_page) {
        page.by_formfeed = true;
        end_page();
      }
      text.erase(0, at + 1);
      if (text.empty() || text == "\n") break;
      if (ends_page) source.again(odd_page(), text);
    }
  }
  if (!page.lines.empty()) end_page();
  return pages;
}

TEST(SplitProperty, FixedLengthPagesHoldTheInputInPageOrder) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 80; ++round) {
    const int layout = round % 2 == 0 ? 1 : 2;
    const bool formfeeds = round % 4 >= 2;
    const std::string gutter = round % 3 == 0 ? "" : std::string(round % 3 == 1 ? 12 : 16, ' ');
    SCOPED_TRACE("round " + std::to_string(round));
    SplitRun run(layout, gutter);
    run.request.formfeeds = formfeeds;
    ASSERT_EQ(run.split(random_input(rng)), SplitResult::done);
    const int page_length = layout == 1 ? 66 : 58;
    const std::vector<FixedPageModel> pages = fixed_pages_of(run.dir.file("report.txt"), gutter, page_length);
    std::string odd, even;
    std::vector<std::string> odd_sheets, even_sheets;
    for (size_t i = 0; i < pages.size(); ++i) {
      const int number = static_cast<int>(i) + 1;
      const std::string& lead = number % 2 == 1 ? gutter : "";
      std::string text;
      for (const std::string& line : pages[i].lines) text += number % 2 == 1 ? lead + model_expanded(line) : line;
      // The input's last line, when it has no line feed, gets one: the page keeps its length.
      if (!(formfeeds && layout == 1) && !text.empty() && text.back() != '\n') text += '\n';
      if (layout == 2 || pages[i].by_formfeed) text += std::string(page_length - pages[i].lines.size(), '\n');
      if (layout == 2) text += footer(lead, number);
      std::string sheet = text;
      if (formfeeds) {
        // The page's last line end becomes CR FF; a last line without one gets it.
        if (!text.empty() && text.back() == '\n') text.pop_back();
        text += "\r\f";
      }
      (number % 2 == 1 ? odd : even) += text;
      (number % 2 == 1 ? odd_sheets : even_sheets).push_back(sheet);
    }
    EXPECT_EQ(run.odd(), on_disk(odd));
    EXPECT_EQ(run.even(), on_disk(even));

    // On paper, sheets of 66 lines each hold one page (and with formfeeds so do the
    // longer A4 sheets): every piece of a long line is a line there too.
    for (int sheet_lines : formfeeds ? std::vector<int>{66, 70} : std::vector<int>{66}) {
      SCOPED_TRACE(sheet_lines);
      std::vector<std::string> odd_printed = odd_sheets, even_printed = even_sheets;
      if (formfeeds)
        for (auto* sheets : {&odd_printed, &even_printed})
          for (std::string& sheet : *sheets)
            if (!sheet.empty() && sheet.back() == '\n') sheet.pop_back();
      EXPECT_EQ(printed_sheets(run.odd(), sheet_lines), odd_printed);
      EXPECT_EQ(printed_sheets(run.even(), sheet_lines), even_printed);
    }
    ASSERT_EQ(run.titles().size(), pages.size());
    for (size_t page = 1; page <= pages.size(); ++page)
      EXPECT_EQ(run.titles()[page - 1], box_top_with(" Writing Page " + std::to_string(page) + " in REPORT." +
                                                     (page % 2 == 1 ? "1ST " : "2ND ")));
  }
}

// Page files whose counts do not pair are refused, and nothing is written to them.
TEST(SplitFaults, PageFilesThatDoNotPairAreRefused) {
  struct Case {
    const char* what;
    std::string odd_before, even_before;
    std::string reason;
  };
  const std::string page = numbered_lines(1, 66);
  const Case cases[] = {
      {"the even file ahead", "", page, "It holds 0 pages, the even page file 1."},
      {"the odd file two pages ahead", page + page, "", "It holds 2 pages, the even page file 0."},
      {"the even file a page ahead of one", page, page + page, "It holds 1 page, the even page file 2."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SplitRun run(1, gutter12);
    MessageSeen seen;
    capture_message(run, seen);
    if (!c.odd_before.empty()) write_file(run.dir.file("REPORT.1ST"), on_disk(c.odd_before));
    if (!c.even_before.empty()) write_file(run.dir.file("REPORT.2ND"), on_disk(c.even_before));
    expect_refused(run, run.split("more\n"), seen);
    EXPECT_EQ(run.outcome.failure, SplitFailure::page_files_unpaired);
    EXPECT_EQ(run.outcome.failed_file, "REPORT.1ST");
    EXPECT_EQ(run.outcome.reason, c.reason);
    EXPECT_EQ(file_exists(run.dir.file("REPORT.1ST")), !c.odd_before.empty()) << "a file made for nothing is gone";
    EXPECT_EQ(file_exists(run.dir.file("REPORT.2ND")), !c.even_before.empty());
    if (!c.odd_before.empty()) {
      EXPECT_EQ(run.odd(), on_disk(c.odd_before));
    }
    if (!c.even_before.empty()) {
      EXPECT_EQ(run.even(), on_disk(c.even_before));
    }
    EXPECT_EQ(message_rows(seen, 7),
              "\n   The page files do not pair:\n     REPORT.1ST\n     " + c.reason +
                  "\n\n   No pages were written; --replace starts them afresh.\n   Press any key to continue...\n");
  }
}

}  // namespace
}  // namespace pagetwin
