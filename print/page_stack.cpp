/*
 * Joins the page files of several inputs into one run of fronts and one of backs, so that a front
 * and its back have the same page number in both. All files are opened and trimmed first, then the
 * sheets are worked out from the page counts, and only then are pages appended: a file that fails
 * leaves `odd` and `even` untouched.
 */
#include "print/page_stack.h"

#include <algorithm>

namespace pagetwin {

std::vector<StackPlace> stack_places(const std::vector<PageCounts>& counts) {
  std::vector<StackPlace> places;
  places.reserve(counts.size());
  int next_sheet = 1;
  for (const PageCounts& c : counts) {
    StackPlace place;
    place.first_sheet = next_sheet;
    place.sheets = std::max(0, c.odd_pages);
    // 3 fronts and 2 backs leave 1 blank back; 3 fronts and 5 backs leave none, the backs being
    // clamped to 3.
    place.blank_backs = place.sheets - std::clamp(c.even_pages, 0, place.sheets);
    next_sheet += place.sheets;
    places.push_back(place);
  }
  return places;
}

bool open_stack(const std::vector<PagePair>& pairs, PageFile& odd, PageFile& even, std::string* failed_file,
                std::string* error) {
  // Sized once, as a PageFile can be neither copied nor moved and the vectors could not grow.
  std::vector<PageFile> odds(pairs.size()), evens(pairs.size());
  std::vector<PageCounts> counts;
  for (size_t i = 0; i < pairs.size(); ++i) {
    const PagePair& pair = pairs[i];
    for (const auto& [file, name] : {std::pair<PageFile&, const std::string&>{odds[i], pair.odd_file},
                                     std::pair<PageFile&, const std::string&>{evens[i], pair.even_file}}) {
      if (!file.open(name, pair.page_breaks, error)) {
        if (failed_file != nullptr) *failed_file = name;
        return false;
      }
      // This run's pages: what the files held before stays unprinted. The split
      // counted those as sheets, whatever layout wrote them; this run's formfeed
      // pages are whole pages, however long.
      file.keep_pages(pair.first_page, file.pages());
      if (pair.page_breaks == PageBreaks::formfeeds) file.join_formfeed_pages();
    }
    counts.push_back({odds[i].pages(), evens[i].pages()});
  }
  const std::vector<StackPlace> places = stack_places(counts);
  for (size_t i = 0; i < pairs.size(); ++i) {
    // A surplus back would shift every later input's backs off their sheets.
    evens[i].keep_pages(0, places[i].sheets);
    odd.append(std::move(odds[i]));
    even.append(std::move(evens[i]));
    if (i + 1 < pairs.size())
      for (int blank = 0; blank < places[i].blank_backs; ++blank) even.append_blank_page(pairs[i].page_breaks);
  }
  return true;
}

}  // namespace pagetwin
