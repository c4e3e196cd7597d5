// The decisions the run takes from its input and its options.
#include "run/decisions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace pagetwin {
namespace {

// The advice after the split fits the widest line written: the sample's pitch while
// it holds that line, a smaller one that does, or 17 pitch with the lines that fold.
TEST(AdvisePitch, TheWidestLineWrittenDecidesAgainstTheSample) {
  struct Case {
    int line_length_class;
    size_t widest;  // 0: no page files written
    int pitch;
    AdviceKind kind;
  };
  const Case cases[] = {
      {1, 0, 10, AdviceKind::sample},       {1, 80, 10, AdviceKind::sample},     {1, 81, 12, AdviceKind::wider_line},
      {1, 96, 12, AdviceKind::wider_line},  {1, 97, 17, AdviceKind::wider_line}, {2, 96, 12, AdviceKind::sample},
      {2, 136, 17, AdviceKind::wider_line}, {2, 137, 17, AdviceKind::folding},   {3, 20, 17, AdviceKind::sample},
      {3, 136, 17, AdviceKind::sample},     {3, 143, 17, AdviceKind::folding},   {4, 131, 17, AdviceKind::sample},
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
