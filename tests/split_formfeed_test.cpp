#include "pages/split_formfeed.h"

#include <gtest/gtest.h>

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
  };
  for (const Case& c : cases) EXPECT_EQ(classify_break_line(c.line), c.kind) << c.what;
}

// A visible gutter, so that it is plain in the expected bytes where it stands.
const std::string gutter = "|";

TEST(FormfeedPages, BreakLinesGoWhereTheirKindSendsThem) {
  struct Case {
    const char* what;
    std::string input;
    std::string odd, even;
    int pages;
  };
  const std::string piece(131, 'a');
  const std::vector<Case> cases = {
      {"first line leading: page 1 stays empty",
       "\fone\ntwo\n\fthree\nfour\n", "|\fthree\n|four\n", "\fone\ntwo\n", 3},
      {"first line trailing: page 1 is that line", "one\f\ntwo\n", "|one\f\n", "two\n", 2},
      {"trailing then leading: the page between is empty",
       "a\nend one\f\n\fthree\nx\n", "|a\n|end one\f\n|\fthree\n|x\n", "", 3},
      {"two formfeed-only lines in a row", "a\n\f\n\f\nb\n", "|a\n|\f\n|b\n", "\f\n", 3},
      {"last line trailing: one more page is started", "a\nend\f\n", "|a\n|end\f\n", "", 2},
      {"last line leading", "a\n\f", "|a\n", "\f", 2},
      {"text after the formfeed goes with the line", "x\nab\fcd\ny\n", "|x\n|ab\fcd\n", "y\n", 2},
      {"trailing on an even page stays there", "\fa\nbb\f\nc\n", "|c\n", "\fa\nbb\f\n", 3},
      {"a formfeed in a later piece is judged in that piece",
       "x\n" + piece + "\fnext\n", "|x\n|" + piece, "\fnext\n", 2},
      {"no formfeed at all: one page", "a\nb\n", "|a\n|b\n", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SplitRun run(3, gutter);
    EXPECT_EQ(run.split(c.input), SplitResult::done);
    EXPECT_EQ(run.odd(), on_disk(c.odd));
    EXPECT_EQ(run.even(), on_disk(c.even));
    EXPECT_EQ(run.titles().size(), static_cast<size_t>(c.pages));
  }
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
      {"leading", "p1\n\fp2\nmore\n\fp3\np3b\n", "|p1\n", "\fp2\nmore\n"},
      // The trailing line closes page 2, which therefore ends a line short; the files
      // end with page 1 whole and what page 2 had before its break line.
      {"trailing", "p1\nend 1\f\np2\nend 2\f\np3\n", "|p1\n|end 1\f\n", "p2\n"},
      {"trailing, its page nothing else", "p1\nend 1\f\nend 2\f\np3\n", "|p1\n|end 1\f\n", ""},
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

// The break-line rule as stated, apart from the code under test: a line's first
// formfeed makes it trailing when at least two characters before it are none of
// space, tab, line feed and formfeed, and leading otherwise.
BreakLineKind reference_kind(std::string_view line) {
  const size_t formfeed = line.find('\f');
  if (formfeed == std::string_view::npos) return BreakLineKind::none;
  const std::string_view before = line.substr(0, formfeed);
  const auto visible = std::count_if(before.begin(), before.end(),
                                     [](char ch) { return std::string_view(" \t\n\f").find(ch) == std::string_view::npos; });
  return visible >= 2 ? BreakLineKind::trailing : BreakLineKind::leading;
}

// The formfeed rule in its plain form: a leading line opens a new page, a trailing
// line closes its own; returns the page of every line and leaves the number of
// pages started in `pages`.
std::vector<int> pages_of(const std::vector<std::string>& lines, int& pages) {
  std::vector<int> page_of;
  int page = 1;
  for (const std::string& line : lines) {
    const BreakLineKind kind = reference_kind(line);
    if (kind == BreakLineKind::leading) ++page;
    page_of.push_back(page);
    if (kind == BreakLineKind::trailing) ++page;
  }
  pages = lines.empty() ? 0 : page;
  return page_of;
}

TEST(FormfeedPages, SignalDuringALongPageEndsTheRunOnAWholeLine) {
  // A page of 300,000 lines: the machine is asked for interrupts while it is written,
  // and the third time the program is ended as a signal would end it.
  struct InterruptingMachine : SplitMachine {
    int checks = 0;
    void check_interrupt() override {
      if (++checks == 3) exit_program(128 + 15);
    }
  };
  ScratchDir dir;
  std::string input = "first\n";
  for (int i = 0; i < 300000; ++i) input += "a line of the one long page\n";
  input += "\fnext page\n";
  write_file(dir.file("long.txt"), input);
  int status = -1;
  {
    InterruptingMachine machine;
    ScreenContext screen(machine);
    screen.colours = ColourScheme{1, 0x71, 0x74};
    try {
      split_pages(screen, SplitRequest{dir.file("long.txt"), "", Layout::formfeeds});
    } catch (const ProgramExit& exit) {
      status = exit.status;
    }
    EXPECT_EQ(machine.checks, 3);
  }
  EXPECT_EQ(status, 143);
  // The files were closed as the program unwound: whole lines, part of the page.
  const std::string odd = read_file(dir.file("LONG.1ST"));
  EXPECT_GT(odd.size(), 0u);
  EXPECT_LT(odd.size(), on_disk(input).size());
  EXPECT_EQ(odd, on_disk(input).substr(0, odd.size()));
  EXPECT_EQ(odd.substr(odd.size() - 2), "\r\n");
}

TEST(FormfeedPages, PageFilesHoldEveryLineOfItsPagesInInputOrder) {
  std::mt19937 rng(19910704);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string round_gutter = round % 3 == 0 ? "" : std::string(round % 3 == 1 ? 12 : 16, ' ');
    SplitRun run(3, round_gutter);
    ASSERT_EQ(run.split(random_input(rng)), SplitResult::done);
    const std::vector<std::string> expected = lines_as_read(run.dir.file("report.txt"));
    int pages = 0;
    const std::vector<int> page_of = pages_of(expected, pages);

    PageFileReader odd(run.odd(), round_gutter), even(run.even(), "");
    std::vector<std::string> back;
    for (size_t i = 0; i < expected.size(); ++i) back.push_back((page_of[i] % 2 == 1 ? odd : even).line());
    EXPECT_TRUE(odd.at_end());
    EXPECT_TRUE(even.at_end());
    EXPECT_EQ(back, expected);
    EXPECT_EQ(run.titles().size(), static_cast<size_t>(pages));
  }
}

}  // namespace
}  // namespace pagetwin
