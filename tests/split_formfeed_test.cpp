#include "pages/split_formfeed.h"

#include <gtest/gtest.h>

#include <utility>

#include "split_test_support.h"

namespace pagetwin {
namespace {

using namespace testing_support;

TEST(ClassifyBreakLine, TwoCharactersBeforeTheFormfeedMakeItTrailing) {
  struct Case {
    const char* what;
    std::string line;
    BreakLineKind kind;
  };
  const std::vector<Case> cases = {
      {"no formfeed", "plain text\n", BreakLineKind::none},
      {"empty piece", "", BreakLineKind::none},
      {"formfeed alone", "\f\n", BreakLineKind::leading},
      {"formfeed, then text", "\fNext page\n", BreakLineKind::leading},
      {"one visible character", "x\f\n", BreakLineKind::leading},
      {"blanks around one visible character", " \t x \f\n", BreakLineKind::leading},
      {"two spaces only", "  \f\n", BreakLineKind::leading},
      {"two visible characters", "xy\f\n", BreakLineKind::trailing},
      {"two with blanks between", "x \t y\f\n", BreakLineKind::trailing},
      {"text, formfeed, more text", "end\fnext\n", BreakLineKind::trailing},
      {"only the first formfeed counts", "\fab\f\n", BreakLineKind::leading},
      {"a later formfeed after the first", "ab\f\f\n", BreakLineKind::trailing},
      {"NUL bytes are characters like any other", std::string("\0\0\f\n", 4), BreakLineKind::trailing},
      {"formfeed ending a full piece", std::string(130, 'a') + "\f", BreakLineKind::trailing},
      {"one UTF-8 character is one character", "\xC3\xA9\f\n", BreakLineKind::leading},
      {"one four-byte character", "\xF0\x9F\x98\x80\f\n", BreakLineKind::leading},
      {"two UTF-8 characters", "\xC3\xA9\xE2\x82\xAC\f\n", BreakLineKind::trailing},
      {"two bytes of a single-byte code page are two characters", "\xE9\xE9\f\n", BreakLineKind::trailing},
  };
  for (const Case& c : cases) EXPECT_EQ(classify_break_line(c.line), c.kind) << c.what;
}

// A visible gutter, so that it is plain in the expected bytes where it stands.
const std::string gutter = "|";

// What each page holds on paper, pages 1, 2, 3, ... in turn; odd pages behind the gutter.
std::vector<std::string> odd_pages_of(const std::vector<std::string>& pages) {
  std::vector<std::string> odd;
  for (size_t i = 0; i < pages.size(); i += 2) odd.push_back(pages[i]);
  return odd;
}
std::vector<std::string> even_pages_of(const std::vector<std::string>& pages) {
  std::vector<std::string> even;
  for (size_t i = 1; i < pages.size(); i += 2) even.push_back(pages[i]);
  return even;
}

TEST(FormfeedPages, EverySheetHoldsExactlyItsPage) {
  struct Case {
    const char* what;
    std::string input;
    std::string odd, even;           // the page files' bytes, line feeds as written
    std::vector<std::string> pages;  // what the sheets show, page 1 first
    int titles;
  };
  const std::string piece(131, 'a');
  // clang-format off
  const std::vector<Case> cases = {
      // pr -f: a formfeed and the next page's first line feed open every page after
      // the first, and a last formfeed ends the file.
      {"leading formfeeds, as pr -f writes them", "H1\nb1\n\f\nH2\nb2\n\f\nH3\nb3\n\f",
       "|H1\n|b1\n\f|\n|H3\n|b3\n\f", "\nH2\nb2\n\f", {"|H1\n|b1\n", "\nH2\nb2\n", "|\n|H3\n|b3\n"}, 4},
      {"trailing formfeeds", "one\nend one\f\ntwo\nend two\f\nthree\n", "|one\n|end one\n\f|three\n\f",
       "two\nend two\n\f", {"|one\n|end one\n", "two\nend two\n", "|three\n"}, 3},
      {"leading and trailing mixed", "a\nend a\f\n\fb\nend b\f\nc\n\fd\n", "|a\n|end a\n\f|b\n|end b\n\f|d\n\f",
       "\fc\n\f", {"|a\n|end a\n", "", "|b\n|end b\n", "c\n", "|d\n"}, 5},
      {"input beginning with a formfeed: page 1 is a blank sheet", "\fone\ntwo\n\fthree\n", "\f|three\n\f",
       "one\ntwo\n\f", {"", "one\ntwo\n", "|three\n"}, 3},
      {"the empty page between a trailing and a leading line", "a\nend\f\n\fc\nd\n", "|a\n|end\n\f|c\n|d\n\f", "\f",
       {"|a\n|end\n", "", "|c\n|d\n"}, 3},
      {"two formfeed-only lines in a row", "a\n\f\n\f\nb\n", "|a\n\f|\n|b\n\f", "\n\f", {"|a\n", "\n", "|\n|b\n"}, 3},
      {"last line trailing: the page it opens stays empty and unwritten", "a\nend\f\n", "|a\n|end\n\f", "",
       {"|a\n|end\n"}, 2},
      {"last line a formfeed alone", "a\n\f", "|a\n\f", "", {"|a\n"}, 2},
      {"last line leading with text", "a\n\fz", "|a\n\f", "z\f", {"|a\n", "z"}, 2},
      {"text after a trailing formfeed stays on its line", "x\nab\fcd\ny\n", "|x\n|abcd\n\f", "y\n\f",
       {"|x\n|abcd\n", "y\n"}, 2},
      {"one visible character before a leading formfeed stays on its line", "x\nq\fnext\n", "|x\n\f", "qnext\n\f",
       {"|x\n", "qnext\n"}, 2},
      {"a formfeed in a later piece is judged in that piece", "x\n" + piece + "\fnext\n", "|x\n|" + piece + "\n\f",
       "next\n\f", {"|x\n|" + piece + "\n", "next\n"}, 2},
      {"no formfeed at all: one page", "a\nb\n", "|a\n|b\n\f", "", {"|a\n|b\n"}, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SplitRun run(3, gutter);
    EXPECT_EQ(run.split(c.input), SplitResult::done);
    EXPECT_EQ(run.odd(), on_disk(c.odd));
    EXPECT_EQ(run.even(), on_disk(c.even));
    EXPECT_EQ(printed_sheets(run.odd()), odd_pages_of(c.pages));
    EXPECT_EQ(printed_sheets(run.even()), even_pages_of(c.pages));
    EXPECT_EQ(run.titles().size(), static_cast<size_t>(c.titles));
    EXPECT_EQ(run.outcome.pages, static_cast<int>(c.pages.size())) << "pages written";
  }
}

// Only the first formfeed of a line decides its page; any other breaks no page and is
// not written, so that it cannot end a sheet on paper either.
TEST(FormfeedPages, AFormfeedThatBreaksNoPageIsNotWritten) {
  struct Case {
    const char* what;
    std::string input, odd, even;  // the page files without their CRs
    int pages;
  };
  const Case cases[] = {
      {"a second formfeed behind text", "x\nab\f\fcd\ny\n", "|x\n|abcd\n\f", "y\n\f", 2},
      {"a line that opens its page with two formfeeds", "one\n\ftwo\n\f\fthree\n\ffour\n\ffive\n",
       "|one\n\f|three\n\f|five\n\f", "two\n\ffour\n\f", 5},
      {"formfeeds alone on a line", "a\n\f\f\f\nb\n", "|a\n\f", "\nb\n\f", 2},
      // Pieces of 131 formfeeds, the first two with a line feed of their own: each
      // opens a page, which holds that line feed.
      {"a long line of formfeeds", std::string(300, '\f'), "\f|\n\f", "\n\f", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SplitRun run(3, gutter);
    EXPECT_EQ(run.split(c.input), SplitResult::done);
    EXPECT_EQ(run.odd(), on_disk(c.odd));
    EXPECT_EQ(run.even(), on_disk(c.even));
    EXPECT_EQ(run.outcome.pages, c.pages);
  }
}

TEST(FormfeedPages, FilesThatAlreadyHoldPagesGetThisRunsPagesOnNewSheets) {
  struct Case {
    const char* what;
    std::string odd_before, even_before;  // on disk; empty: no such file
    std::string input;
    std::vector<std::string> odd_sheets, even_sheets;
  };
  const std::vector<Case> cases = {
      {"old pages not ended by a formfeed",
       "old 1\r\n",
       "old 2\r\n",
       "x\n\fy\n",
       {"old 1\n", "|x\n"},
       {"old 2\n", "y\n"}},
      {"old pages ended by a formfeed",
       "old 1\r\n\f",
       "old 2\r\n\f",
       "x\n\fy\n",
       {"old 1\n", "|x\n"},
       {"old 2\n", "y\n"}},
      {"old pages as an earlier program wrote them, a line feed after the last formfeed",
       "old 1\f\r\n",
       "\fold 2\r\n",
       "x\n\fy\n",
       {"old 1", "\n", "|x\n"},
       {"", "old 2\n", "y\n"}},
      // The odd file is a page ahead: a blank sheet in the even file pairs its last page.
      {"a blank first page after old pages", "old 1\r\n", "", "\fx\n", {"old 1\n", ""}, {"", "x\n"}},
      {"a file this run writes nothing to is left as it was",
       "old 1\r\n\f",
       "old 2\r\n",
       "x\n",
       {"old 1\n", "|x\n"},
       {"old 2\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SplitRun run(3, gutter);
    if (!c.odd_before.empty()) write_file(run.dir.file("REPORT.1ST"), c.odd_before);
    if (!c.even_before.empty()) write_file(run.dir.file("REPORT.2ND"), c.even_before);
    EXPECT_EQ(run.split(c.input), SplitResult::done);
    EXPECT_EQ(run.odd().substr(0, c.odd_before.size()), c.odd_before);
    EXPECT_EQ(run.even().substr(0, c.even_before.size()), c.even_before);
    EXPECT_EQ(printed_sheets(run.odd()), c.odd_sheets);
    EXPECT_EQ(printed_sheets(run.even()), c.even_sheets);
  }
  // A second run over the same input puts a second copy of every page on sheets of its own.
  SplitRun run(3, gutter);
  ASSERT_EQ(run.split("a\nend\f\n\fc\nd\n"), SplitResult::done);
  const std::string odd = run.odd(), even = run.even();
  ASSERT_EQ(run.split_again(), SplitResult::done);
  EXPECT_EQ(run.odd(), odd + odd);
  // Page 2 is empty, a blank sheet; page 3 left the odd file a page ahead, and a
  // blank sheet in the even file pairs it before the second copy.
  EXPECT_EQ(even, "\f");
  EXPECT_EQ(run.even(), even + "\f" + even);
}

// Formfeed pages longer than a sheet are measured as printed, so that the run can
// say so: the longest page, the pages over 66 lines, and the lines per inch (up to 8)
// that fit the longest in 11 inches.
TEST(FormfeedPages, PagesLongerThanASheetAreMeasured) {
  const auto lines = [](int count, const std::string& text = "text") {
    std::string out;
    for (int i = 0; i < count; ++i) out += text + " " + std::to_string(i) + "\n";
    return out;
  };
  struct Case {
    const char* what;
    std::string input;
    FormfeedPageLengths expected;
  };
  const std::vector<Case> cases = {
      {"pages that fit their sheets", lines(21) + "\f" + lines(66) + "\f" + lines(5), {66, 2, 0, 0, 6}},
      {"formfeed pages of 95 lines", lines(54) + "\f" + lines(95) + "\f" + lines(95), {95, 2, 2, 2, 0}},
      {"no formfeed within 150 lines", lines(150), {150, 1, 1, 1, 0}},
      {"67 lines fit at 7 lines an inch", lines(67) + "\f" + lines(3), {67, 1, 1, 1, 7}},
      {"88 lines fit at 8", lines(80) + "\f" + lines(88) + "\f", {88, 2, 2, 1, 8}},
      // Every piece of a long line is a line on paper; a trailing line closes its page.
      {"pieces count as lines",
       lines(60) + std::string(400, 'x') + "\n" + lines(2) + "end of page\f\nnext\n",
       {67, 1, 1, 1, 7}},
      {"a leading line opens its page", lines(3) + "\f" + lines(69) + "\f", {69, 2, 1, 2, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SplitRun run(3, "");
    ASSERT_EQ(run.split(c.input), SplitResult::done);
    const FormfeedPageLengths& got = run.outcome.page_lengths;
    EXPECT_EQ(got.longest, c.expected.longest);
    EXPECT_EQ(got.longest_page, c.expected.longest_page);
    EXPECT_EQ(got.over_sheet, c.expected.over_sheet);
    EXPECT_EQ(got.first_over_sheet, c.expected.first_over_sheet);
    EXPECT_EQ(got.lines_per_inch, c.expected.lines_per_inch);
  }
}

// A leading line read on an even page opens an odd one: it is read again there, so
// that behind the gutter its pieces still fit a row of 136 columns.
TEST(FormfeedPages, ALeadingLineIsCutForThePageItOpens) {
  const std::string gutter12(12, ' ');
  SplitRun run(3, gutter12);
  ASSERT_EQ(run.split("one\n\ftwo\n\f" + std::string(200, 'p') + "\n"), SplitResult::done);
  EXPECT_EQ(run.odd(), on_disk(gutter12 + "one\n\f" + gutter12 + std::string(123, 'p') + "\n" + gutter12 +
                               std::string(77, 'p') + "\n\f"));
  EXPECT_EQ(run.even(), on_disk("two\n\f"));
}

TEST(FormfeedPages, TitlesAlternateBetweenTheFiles) {
  SplitRun run(3, gutter);
  ASSERT_EQ(run.split("a\n\fb\n\fc\n"), SplitResult::done);
  EXPECT_EQ(run.titles(), (std::vector<std::string>{box_top_with(" Writing Page 1 in REPORT.1ST "),
                                                    box_top_with(" Writing Page 2 in REPORT.2ND "),
                                                    box_top_with(" Writing Page 3 in REPORT.1ST ")}));
}

TEST(FormfeedPages, EscAtAPageStartDropsThePendingBreakLine) {
  struct Case {
    const char* what;
    std::string input;
    std::string odd, even;
  };
  const std::vector<Case> cases = {
      // The leading line would have opened page 3, which is never started.
      // Page 2 is not ended either: its formfeed would have come at page 3's start.
      {"leading", "p1\n\fp2\nmore\n\fp3\np3b\n", "|p1\n\f", "p2\nmore\n"},
      // The trailing line closes page 2, which therefore ends a line short; the files
      // end with page 1 whole and what page 2 had before its break line.
      {"trailing", "p1\nend 1\f\np2\nend 2\f\np3\n", "|p1\n|end 1\n\f", "p2\n"},
      {"trailing, its page nothing else", "p1\nend 1\f\nend 2\f\np3\n", "|p1\n|end 1\n\f", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SplitRun run(3, gutter);
    run.machine.key_at_poll = 3;
    EXPECT_EQ(run.split(c.input), SplitResult::escaped);
    EXPECT_EQ(run.odd(), on_disk(c.odd));
    EXPECT_EQ(run.even(), on_disk(c.even));
    EXPECT_EQ(run.titles().size(), 2u);
    EXPECT_EQ(run.p.screen.kit.open_windows(), 1u);
  }
}

TEST(FormfeedPages, SignalDuringALongPageCutsBothFilesBackToThePagesBeforeIt) {
  // Two short pages, then one of 300,000 lines: the machine is asked for interrupts
  // while it is written, and the third time the program is ended as a signal would
  // end it. Both files go back to where the long page began.
  struct InterruptingMachine : SplitMachine {
    int checks = 0;
    void check_interrupt() override {
      if (++checks == 3) exit_program(128 + 15);
    }
  };
  ScratchDir dir;
  std::string input = "one\n\ftwo\n\f";
  for (int i = 0; i < 300000; ++i) input += "a line of the one long page\n";
  input += "\fnext page\n";
  write_file(dir.file("long.txt"), input);
  int status = -1;
  {
    InterruptingMachine machine;
    ScreenContext screen(machine);
    screen.colours = ColourScheme{1, 0x71, 0x74};
    try {
      split_on_screen(screen, SplitRequest{dir.file("long.txt"), "", Layout::formfeeds});
    } catch (const ProgramExit& exit) {
      status = exit.status;
    }
    EXPECT_EQ(machine.checks, 3);
  }
  EXPECT_EQ(status, 143);
  EXPECT_EQ(read_file(dir.file("LONG.1ST")), "one\r\n\f");
  EXPECT_EQ(read_file(dir.file("LONG.2ND")), "two\r\n");
}

TEST(FormfeedPages, PageFilesHoldEveryPageInInputOrderEachEndedByOneFormfeed) {
  std::mt19937 rng(19910704);
  int sheets_checked = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string round_gutter = round % 3 == 0 ? "" : std::string(round % 3 == 1 ? 12 : 16, ' ');
    SplitRun run(3, round_gutter);
    std::string input = random_input(rng);
    if (round % 2 == 1) {
      // Every other round holds no line with a second formfeed, whose sheets are then checked.
      bool seen = false;
      std::erase_if(input, [&seen](char ch) {
        if (ch == '\n') seen = false;
        if (ch != '\f') return false;
        return std::exchange(seen, true);
      });
    }
    ASSERT_EQ(run.split(input), SplitResult::done);
    const FormfeedLines read = formfeed_lines_as_read(run.dir.file("report.txt"), round_gutter);
    const std::vector<std::string>& lines = read.lines;
    const auto [odd, even] = formfeed_page_files(read, round_gutter);
    EXPECT_EQ(run.odd(), odd);
    EXPECT_EQ(run.even(), even);
    // On paper each sheet holds its page, unless a line holds a second formfeed.
    const int pages = read.pages;
    const std::vector<std::string> content = formfeed_pages_as_printed(read, round_gutter);
    const bool later_formfeeds = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return std::count(line.begin(), line.end(), '\f') > 1;
    });
    if (!later_formfeeds) {
      ++sheets_checked;
      std::vector<std::string> odd_sheets, even_sheets;
      for (size_t p = 0; p < content.size(); ++p) (p % 2 == 0 ? odd_sheets : even_sheets).push_back(content[p]);
      EXPECT_EQ(printed_sheets(run.odd()), odd_sheets);
      EXPECT_EQ(printed_sheets(run.even()), even_sheets);
    }
    EXPECT_EQ(run.titles().size(), static_cast<size_t>(pages));
  }
  EXPECT_GE(sheets_checked, 30);
}

}  // namespace
}  // namespace pagetwin
