#include "print/paper_path.h"

#include <algorithm>

namespace pagetwin {

JobPlan::JobPlan(int file_pages, int sheets, int copies, bool reverse)
    : file_pages_(std::min(file_pages, sheets)), sheets_(sheets), copies_(copies), reverse_(reverse) {}

PlanItem JobPlan::at(int64_t i) const {
  // Items are numbered in the order of the sheets; a reversed job counts from the end.
  const int64_t n = reverse_ ? size() - 1 - i : i;
  PlanItem item;
  item.copy = static_cast<int>(n / sheets_);
  item.sheet = static_cast<int>(n % sheets_);
  item.page = item.sheet < file_pages_ ? item.sheet : -1;
  return item;
}

int64_t JobPlan::blank_pages() const { return static_cast<int64_t>(sheets_ - file_pages_) * copies_; }

PrintPlan plan_print(int odd_pages, int even_pages, int copies, const PaperHandling& handling) {
  PrintPlan plan;
  plan.copies = copies;
  plan.sheets_per_copy = std::max(odd_pages, even_pages);
  plan.fronts = JobPlan(odd_pages, plan.sheets_per_copy, copies, handling.fronts_reverse);
  // Without a single even page every back would be blank: there is nothing to turn.
  if (even_pages > 0) plan.backs = JobPlan(even_pages, plan.sheets_per_copy, copies, handling.backs_reverse);
  return plan;
}

}  // namespace pagetwin
