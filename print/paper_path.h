// A printer's paper path: how a printed stack must be sent and put back so that
// every back lands behind its front. The job plans say, page by page, what each of
// the two print jobs holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pagetwin {

struct PaperPath {
  bool fronts_reverse = false;  // the fronts go out last page first
  bool backs_reverse = false;   // the backs go out last page first
  bool blank_back = false;      // the last front of an odd page count gets a blank back
  bool turned = false;          // the backs are sent turned 180 degrees
  bool operator==(const PaperPath&) const = default;
};

// Reads "FRONTS,BACKS,BLANK[,TURN]", for example "same,reverse,blank" or
// "reverse,same,noblank,turned"; empty when the text is not of that form.
std::optional<PaperPath> parse_paper_path(std::string_view text);
// The same four words, always with the fourth.
std::string paper_path_text(const PaperPath& path);

// One page of a job: a page of its page file (counted from 0) or a blank page.
struct PlanItem {
  int copy = 0;   // from 0
  int sheet = 0;  // sheet of the copy, from 0
  int page = -1;  // page in its file; -1 for a blank page
  bool blank() const { return page < 0; }
};

// The pages of one job, in the order they are sent, worked out item by item from the
// counts, so that even a job of a million pages takes no memory.
class JobPlan {
 public:
  JobPlan() = default;
  // `file_pages` pages of one page file on `sheets` sheets a copy, `copies` copies in
  // all; sheets beyond the file's pages get a blank page. Reversed: the last item
  // first. `drop_trailing_blanks`: blank pages at the end of the job are left out.
  JobPlan(int file_pages, int sheets, int copies, bool reverse, bool drop_trailing_blanks);

  int64_t size() const { return size_; }
  PlanItem at(int64_t i) const;
  int64_t blank_pages() const;

 private:
  int file_pages_ = 0;
  int sheets_ = 0;
  int copies_ = 0;
  bool reverse_ = false;
  int64_t size_ = 0;
};

// Both jobs of a two-sided print: the fronts from NAME.1ST, the backs from NAME.2ND.
struct PrintPlan {
  int sheets_per_copy = 0;
  int copies = 1;
  JobPlan fronts;
  JobPlan backs;  // empty when no page has a back: nothing to turn over
  int64_t sheets() const { return static_cast<int64_t>(sheets_per_copy) * copies; }
};

// The plan for `odd_pages` fronts and `even_pages` backs, `copies` collated copies,
// on this paper path. A copy's blank back is left out only where nothing follows it
// in the job (the last sheet may stay in the tray); where further backs follow, the
// blank is sent whatever the setting, since without it every later back would land
// one sheet early.
PrintPlan plan_print(int odd_pages, int even_pages, int copies, const PaperPath& path);

}  // namespace pagetwin
