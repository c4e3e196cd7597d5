// The decisions the run takes from its input and its options.
#include "run/decisions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

#include "run/layouts.h"

namespace pagetwin {
namespace {

// The advice after the split fits the widest line written: the sample's pitch while
// it holds that line, or a smaller one (the split writes none wider than 136 columns,
// so the widest pitch is the last word).
TEST(AdvisePitch, TheWidestLineWrittenDecidesAgainstTheSample) {
  struct Case {
    int line_length_class;
    size_t widest;  // 0: no page files written
    int pitch;
    AdviceKind kind;
  };
  const Case cases[] = {
      {1, 0, 10, AdviceKind::sample},       {1, 80, 10, AdviceKind::sample},      {1, 81, 12, AdviceKind::wider_line},
      {1, 96, 12, AdviceKind::wider_line},  {1, 97, 17, AdviceKind::wider_line},  {2, 96, 12, AdviceKind::sample},
      {2, 136, 17, AdviceKind::wider_line}, {2, 137, 17, AdviceKind::wider_line}, {3, 20, 17, AdviceKind::sample},
      {3, 136, 17, AdviceKind::sample},     {3, 143, 17, AdviceKind::sample},     {4, 131, 17, AdviceKind::sample},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("class " + std::to_string(c.line_length_class) + ", widest " + std::to_string(c.widest));
    LineWidths written;
    written.widest = c.widest;
    written.widest_line = 7;
    const PitchAdvice advice = advise_pitch(c.line_length_class, c.widest == 0 ? nullptr : &written);
    EXPECT_EQ(advice.pitch, c.pitch);
    EXPECT_EQ(advice.kind, c.kind);
    EXPECT_EQ(advice.widths.widest_line, c.kind == AdviceKind::sample ? 0 : 7);
  }
}

// The layout of a run: --layout when given, whatever the verdicts were; otherwise
// the formfeed verdict, and the blank-line verdict only where the sample holds no
// formfeed. The numbered layout's text lines are set; the others keep the run's.
TEST(LayoutDecision, FromTheVerdictsOrTheChoice) {
  using enum FormfeedVerdict;
  struct Case {
    FormfeedVerdict formfeeds;
    bool blank_lines;
    std::optional<Layout> chosen;
    Layout layout;
    int lines_per_page;  // from a run that starts with 0
  };
  const Case cases[] = {
      {none, false, {}, Layout::numbered, numbered_text_lines},
      {none, true, {}, Layout::fixed, 0},
      {too_few, false, {}, Layout::none, 0},
      {too_few, true, {}, Layout::none, 0},
      {enough, false, {}, Layout::formfeeds, 0},
      {enough, true, {}, Layout::formfeeds, 0},
      {too_few, false, Layout::numbered, Layout::numbered, numbered_text_lines},
      {too_few, true, Layout::fixed, Layout::fixed, 0},
      {none, true, Layout::formfeeds, Layout::formfeeds, 0},
      {enough, false, Layout::fixed, Layout::fixed, 0},
      {none, false, Layout::none, Layout::numbered, numbered_text_lines},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("formfeeds " + std::to_string(static_cast<int>(c.formfeeds)) + ", blank lines " +
                 std::to_string(c.blank_lines) + ", chosen " +
                 (c.chosen ? std::to_string(static_cast<int>(*c.chosen)) : std::string("no")));
    RunDecisions run;
    run.lines_per_page = 0;
    run.formfeed_verdict = c.formfeeds;
    run.blank_line_verdict = c.blank_lines;
    if (c.chosen)
      choose_layout(run, *c.chosen);
    else
      decide_layout(run);
    EXPECT_EQ(run.layout, c.layout);
    EXPECT_EQ(run.layout_chosen, c.chosen.has_value());
    EXPECT_EQ(run.lines_per_page, c.lines_per_page);
  }
}

// The words of a layout's row with its numbers put in, as batch mode prints them.
TEST(LayoutWords, PutTheLayoutsNumbersIn) {
  const LayoutFacts& numbered = layout_facts(Layout::numbered);
  EXPECT_EQ(layout_words(numbered.lines_per_page_line, numbered.text_lines),
            "Lines per page: 58, then the page number, 66 in all.");
  EXPECT_EQ(layout_words(layout_facts(Layout::fixed).chosen_sentence, 0),
            "The layout was chosen with --layout=fixed: every 66 lines make a page.");
  EXPECT_EQ(layout_words("{lines} and {lines}", 7), "7 and 7");
}

// What an early end says the page files kept: the whole pages of this run, or, when a
// file could not be cut back to them, that they may end inside a page.
TEST(KeptWords, TellsThePagesKeptOrThatTheCutFailed) {
  struct Case {
    PageEnds::Kept kept;
    const char* words;
  };
  const Case cases[] = {
      {{3, 2, 0}, "the page files keep whole pages of this run: 3 odd, 2 even"},
      {{0, 0, 0}, "the page files keep whole pages of this run: 0 odd, 0 even"},
      {{3, 2, EPERM},
       "the page files could not be cut back to whole pages (Operation not permitted) and may end inside a page"},
  };
  for (const Case& c : cases) EXPECT_EQ(kept_words(c.kept), c.words);
}

}  // namespace
}  // namespace pagetwin
