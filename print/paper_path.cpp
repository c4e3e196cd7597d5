#include "print/paper_path.h"

#include <algorithm>
#include <array>

namespace pagetwin {

namespace {

// The two words a setting may be given as, the word for "off" first.
struct Setting {
  bool PaperPath::*field;
  std::string_view off, on;
};
constexpr std::array<Setting, 4> settings = {{
    {&PaperPath::fronts_reverse, "same", "reverse"},
    {&PaperPath::backs_reverse, "same", "reverse"},
    {&PaperPath::blank_back, "noblank", "blank"},
    {&PaperPath::turned, "upright", "turned"},
}};

}  // namespace

std::optional<PaperPath> parse_paper_path(std::string_view text) {
  PaperPath path;
  size_t field = 0;
  for (;;) {
    const size_t comma = text.find(',');
    const std::string_view word = text.substr(0, comma);
    if (field == settings.size()) return std::nullopt;
    const Setting& s = settings[field];
    if (word == s.on)
      path.*s.field = true;
    else if (word != s.off)
      return std::nullopt;
    ++field;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (field < 3) return std::nullopt;  // TURN alone may be left out
  return path;
}

std::string paper_path_text(const PaperPath& path) {
  std::string text;
  for (const Setting& s : settings) {
    if (!text.empty()) text += ',';
    text += path.*s.field ? s.on : s.off;
  }
  return text;
}

JobPlan::JobPlan(int file_pages, int sheets, int copies, bool reverse, bool drop_trailing_blanks)
    : file_pages_(std::min(file_pages, sheets)), sheets_(sheets), copies_(copies), reverse_(reverse) {
  size_ = static_cast<int64_t>(sheets) * copies;
  // In sending order the job ends with the last copy's last sheets; reversed, with the
  // first copy's first sheets, which are blank only when the file has no page at all.
  if (drop_trailing_blanks && size_ > 0) {
    if (!reverse_)
      size_ -= sheets_ - file_pages_;
    else if (file_pages_ == 0)
      size_ = 0;
  }
}

PlanItem JobPlan::at(int64_t i) const {
  // Items are numbered in the order of the sheets; a reversed job counts from the end
  // of all of them, dropped blanks included.
  const int64_t all = static_cast<int64_t>(sheets_) * copies_;
  const int64_t n = reverse_ ? all - 1 - i : i;
  PlanItem item;
  item.copy = static_cast<int>(n / sheets_);
  item.sheet = static_cast<int>(n % sheets_);
  item.page = item.sheet < file_pages_ ? item.sheet : -1;
  return item;
}

int64_t JobPlan::blank_pages() const {
  const int64_t all = static_cast<int64_t>(sheets_) * copies_;
  const int64_t blanks_in_all = static_cast<int64_t>(sheets_ - file_pages_) * copies_;
  return blanks_in_all - (all - size_);
}

PrintPlan plan_print(int odd_pages, int even_pages, int copies, const PaperPath& path) {
  PrintPlan plan;
  plan.copies = copies;
  plan.sheets_per_copy = std::max(odd_pages, even_pages);
  plan.fronts = JobPlan(odd_pages, plan.sheets_per_copy, copies, path.fronts_reverse, false);
  // Without a single even page every back would be blank: there is nothing to turn.
  if (even_pages > 0)
    plan.backs = JobPlan(even_pages, plan.sheets_per_copy, copies, path.backs_reverse, !path.blank_back);
  return plan;
}

}  // namespace pagetwin
