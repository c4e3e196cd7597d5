// The paper path's words and the arithmetic of the two jobs: which page goes where,
// for odd and even counts, every setting, one copy and three.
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

TEST(PaperPath, JobsForEachPageCountSettingAndCopies) {
  struct Case {
    int pages;
    const char* path;
    int copies;
    const char* fronts;
    const char* backs;
    int sheets;
    int blanks;
  };
  const Case cases[] = {
      // One page: nothing to turn, whatever the setting.
      {1, "same,same,noblank", 1, "1", "", 1, 0},
      {1, "same,reverse,blank", 1, "1", "", 1, 0},
      {1, "reverse,reverse,blank", 3, "1 | 1 | 1", "", 3, 0},
      {2, "same,same,noblank", 1, "1", "2", 1, 0},
      {2, "reverse,reverse,blank", 1, "1", "2", 1, 0},
      // Odd counts: the blank back of the last front.
      {3, "same,same,noblank", 1, "1 3", "2", 2, 0},
      {3, "same,same,blank", 1, "1 3", "2 b", 2, 1},
      {3, "same,reverse,blank", 1, "1 3", "b 2", 2, 1},
      {3, "same,reverse,noblank", 1, "1 3", "b 2", 2, 1},  // backs follow it: kept
      {3, "reverse,same,noblank", 1, "3 1", "2", 2, 0},
      {3, "reverse,reverse,blank", 1, "3 1", "b 2", 2, 1},
      {5, "same,reverse,blank,turned", 1, "1 3 5", "b 4 2", 3, 1},
      // Even counts: never a blank.
      {4, "same,same,noblank", 1, "1 3", "2 4", 2, 0},
      {4, "same,reverse,blank", 1, "1 3", "4 2", 2, 0},
      {4, "reverse,reverse,noblank", 1, "3 1", "4 2", 2, 0},
      // Three copies: each a whole stack, its blank back with it wherever backs follow.
      {3, "same,same,noblank", 3, "1 3 | 1 3 | 1 3", "2 b | 2 b | 2", 6, 2},
      {3, "same,same,blank", 3, "1 3 | 1 3 | 1 3", "2 b | 2 b | 2 b", 6, 3},
      {3, "same,reverse,blank", 3, "1 3 | 1 3 | 1 3", "b 2 | b 2 | b 2", 6, 3},
      {3, "reverse,same,noblank", 3, "3 1 | 3 1 | 3 1", "2 b | 2 b | 2", 6, 2},
      {4, "same,same,noblank", 3, "1 3 | 1 3 | 1 3", "2 4 | 2 4 | 2 4", 6, 0},
      {2, "same,reverse,noblank", 3, "1 | 1 | 1", "2 | 2 | 2", 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pages) + " pages, " + c.path + ", " + std::to_string(c.copies) + " copies");
    const std::optional<PaperPath> path = parse_paper_path(c.path);
    ASSERT_TRUE(path);
    const PrintPlan plan = plan_print((c.pages + 1) / 2, c.pages / 2, c.copies, *path);
    EXPECT_EQ(pages_of(plan.fronts, false), c.fronts);
    EXPECT_EQ(pages_of(plan.backs, true), c.backs);
    EXPECT_EQ(plan.sheets(), c.sheets);
    EXPECT_EQ(plan.backs.blank_pages(), c.blanks);
  }
}

TEST(PaperPath, WordsReadAndWritten) {
  struct Case {
    const char* text;
    bool valid;
    const char* written;  // as paper_path_text gives it back
  };
  const Case cases[] = {
      {"same,reverse,blank", true, "same,reverse,blank,upright"},
      {"reverse,same,noblank,turned", true, "reverse,same,noblank,turned"},
      {"same,same,noblank,upright", true, "same,same,noblank,upright"},
      {"same,same", false, ""},
      {"same,reverse,blank,", false, ""},
      {"same,reverse,blank,upright,more", false, ""},
      {"Same,reverse,blank", false, ""},
      {"same,reverse,blank ", false, ""},
      {"reverse,blank,same", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<PaperPath> path = parse_paper_path(c.text);
    ASSERT_EQ(path.has_value(), c.valid);
    if (path) {
      EXPECT_EQ(paper_path_text(*path), c.written);
    }
  }
}

}  // namespace
}  // namespace pagetwin
