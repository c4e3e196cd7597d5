// The job plans of a two-sided print: page by page, what each of the two print jobs
// holds, in the order the printer's paper path wants (printer_model.h).
#pragma once

#include <cstdint>

#include "print/printer_model.h"

namespace pagetwin {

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
  // all; sheets beyond the file's pages get a blank page. Reversed: the last item first.
  JobPlan(int file_pages, int sheets, int copies, bool reverse);

  int64_t size() const { return static_cast<int64_t>(sheets_) * copies_; }
  PlanItem at(int64_t i) const;
  int64_t blank_pages() const;

 private:
  int file_pages_ = 0;
  int sheets_ = 0;
  int copies_ = 0;
  bool reverse_ = false;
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
// in the orders of `handling`. An odd count's last sheet gets a blank back, so that
// no printed sheet stays in the tray and every later back lands on its own sheet.
PrintPlan plan_print(int odd_pages, int even_pages, int copies, const PaperHandling& handling);

}  // namespace pagetwin
