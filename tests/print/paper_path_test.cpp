// The arithmetic of the two jobs: which page goes where, for odd and even counts,
// both orders of each job, one copy and three.
#include "print/paper_path.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pagetwin {
namespace {

// A job as the pages of the document it prints: fronts 1, 3, 5..., backs 2, 4...,
// "b" for a blank page, "|" where the next copy begins.
std::string pages_of(const JobPlan& plan, bool backs) {
  std::string out;
  int copy = -1;
  for (int64_t i = 0; i < plan.size(); ++i) {
    const PlanItem item = plan.at(i);
    if (!out.empty()) out += item.copy != copy ? " | " : " ";
    copy = item.copy;
    out += item.blank() ? "b" : std::to_string(2 * item.page + (backs ? 2 : 1));
  }
  return out;
}

TEST(PaperPath, JobsForEachPageCountOrderAndCopies) {
  struct Case {
    int pages;
    bool fronts_reverse, backs_reverse;
    int copies;
    const char* fronts;
    const char* backs;
    int sheets;
    int blanks;
  };
  const Case cases[] = {
      // One page: nothing to turn, whatever the order.
      {1, false, false, 1, "1", "", 1, 0},
      {1, true, true, 3, "1 | 1 | 1", "", 3, 0},
      {2, false, false, 1, "1", "2", 1, 0},
      {2, true, true, 1, "1", "2", 1, 0},
      // Odd counts: the last front's blank back, always sent, where its sheet comes.
      {3, false, false, 1, "1 3", "2 b", 2, 1},
      {3, false, true, 1, "1 3", "b 2", 2, 1},
      {3, true, false, 1, "3 1", "2 b", 2, 1},
      {7, true, true, 1, "7 5 3 1", "b 6 4 2", 4, 1},
      // Even counts: never a blank.
      {4, false, false, 1, "1 3", "2 4", 2, 0},
      {8, true, true, 1, "7 5 3 1", "8 6 4 2", 4, 0},
      // Three copies: each a whole stack with its blank back; reversed, the last copy first.
      {3, false, false, 3, "1 3 | 1 3 | 1 3", "2 b | 2 b | 2 b", 6, 3},
      {3, true, true, 3, "3 1 | 3 1 | 3 1", "b 2 | b 2 | b 2", 6, 3},
      {4, false, true, 3, "1 3 | 1 3 | 1 3", "4 2 | 4 2 | 4 2", 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pages) + " pages, " + (c.fronts_reverse ? "fronts reversed, " : "") +
                 (c.backs_reverse ? "backs reversed, " : "") + std::to_string(c.copies) + " copies");
    PaperHandling handling;
    handling.fronts_reverse = c.fronts_reverse;
    handling.backs_reverse = c.backs_reverse;
    const PrintPlan plan = plan_print((c.pages + 1) / 2, c.pages / 2, c.copies, handling);
    EXPECT_EQ(pages_of(plan.fronts, false), c.fronts);
    EXPECT_EQ(pages_of(plan.backs, true), c.backs);
    EXPECT_EQ(plan.sheets(), c.sheets);
    EXPECT_EQ(plan.backs.blank_pages(), c.blanks);
  }
}

}  // namespace
}  // namespace pagetwin
