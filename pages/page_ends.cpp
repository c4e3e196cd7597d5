#include "pages/page_ends.h"

namespace pagetwin {

namespace {
// Page ends kept for a cut back beyond which both files are written out at once.
constexpr size_t max_page_ends = 8192;
}  // namespace

void PageEnds::mark(int odd_pages, int even_pages) {
  ends_.push_back(End{odd_.taken(), even_.taken(), odd_pages, even_pages});
  // Only the last end that both files hold on disk, and those after it, may still be cut back to.
  const auto prune = [this] {
    const uint64_t odd_disk = odd_.on_disk(), even_disk = even_.on_disk();
    while (ends_.size() >= 2 && ends_[1].odd <= odd_disk && ends_[1].even <= even_disk) ends_.pop_front();
  };
  prune();
  // Pages so short that a ring holds thousands of them: both files go out now.
  if (ends_.size() > max_page_ends) {
    odd_.flush();
    even_.flush();
    prune();
  }
}

PageEnds::Kept PageEnds::cut_back() {
  odd_.flush();
  even_.flush();
  const uint64_t odd_disk = odd_.on_disk(), even_disk = even_.on_disk();
  End last = ends_.front();
  for (const End& end : ends_)
    if (end.odd <= odd_disk && end.even <= even_disk) last = end;
  const int odd_error = odd_.cut_to(last.odd);
  const int even_error = even_.cut_to(last.even);
  return Kept{last.odd_pages, last.even_pages, odd_error != 0 ? odd_error : even_error};
}

}  // namespace pagetwin
