// The layouts: one row for each, with everything that follows from it in both
// modes. A new layout is a new row here (and its case in the splitter).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "pages/page_geometry.h"
#include "pages/split.h"
#include "print/page_index.h"
#include "run/run_screens.h"

namespace pagetwin {

struct LayoutFacts {
  Layout layout;
  const char* name;  // as --layout names it; empty: no layout
  // The full-screen run's window when the verdicts decided on the layout, and when
  // --layout chose it.
  const MessageWindow* verdict_window;
  const MessageWindow* chosen_window;
  // Batch mode's words for the same, and its line on the pages' length. "{lines}"
  // stands for the text lines of a page, "{page}" for the sheet's 66 lines.
  const char* verdict_sentence;
  const char* chosen_sentence;
  const char* lines_per_page_line;
  int text_lines;  // the text lines on a page; 0: the input's formfeeds decide, or no pages
  // How the page files divide into sheets when they are printed (page files written
  // with a formfeed after every page divide at their formfeeds in every layout).
  PageBreaks page_breaks;
};

// clang-format off
inline constexpr std::array<LayoutFacts, 4> layouts = {{
    {Layout::none, "", &run_screens::few_formfeeds_window, &run_screens::chosen_numbered_window,
     "The file has formfeeds in it, but too few in the sample: its pages are longer than 66 lines.",
     "The file has formfeeds in it, but too few in the sample: its pages are longer than 66 lines.",
     "No page files were written: run Pagetwin again with --layout=numbered, where each formfeed ends its page.",
     0, PageBreaks::lines},
    {Layout::fixed, "fixed", &run_screens::blank_pages_window, &run_screens::chosen_fixed_window,
     "The file has no formfeeds, but blank lines at 66-line intervals: its pages have the standard length.",
     "The layout was chosen with --layout=fixed: every {page} lines make a page.",
     "Lines per page: {page}.",
     page_length, PageBreaks::lines},
    {Layout::numbered, "numbered", &run_screens::no_structure_window, &run_screens::chosen_numbered_window,
     "The file has neither formfeeds nor blanks between pages: Pagetwin set {lines} lines to each page.",
     "The layout was chosen with --layout=numbered: Pagetwin set {lines} lines to each page.",
     "Lines per page: {lines}, then the page number, {page} in all.",
     numbered_text_lines, PageBreaks::lines},
    {Layout::formfeeds, "formfeeds", &run_screens::formfeeds_window, &run_screens::chosen_formfeeds_window,
     "The file has formfeeds in it: its pages were decided when it was created.",
     "The layout was chosen with --layout=formfeeds: the file's own formfeeds end its pages.",
     "Lines per page: as the file's own formfeeds decide.",
     0, PageBreaks::formfeeds},
}};
// clang-format on

// Every layout has its row, at its own number.
constexpr bool every_layout_in_its_row() {
  for (size_t i = 0; i < layouts.size(); ++i)
    if (static_cast<size_t>(layouts[i].layout) != i) return false;
  return static_cast<size_t>(Layout::formfeeds) + 1 == layouts.size();
}
static_assert(every_layout_in_its_row());

// A layout's text lines stand in its words only where it has them.
constexpr bool numbers_where_the_layout_has_them() {
  for (const LayoutFacts& facts : layouts)
    for (const char* words : {facts.verdict_sentence, facts.chosen_sentence, facts.lines_per_page_line})
      if (std::string_view(words).find("{lines}") != std::string_view::npos && facts.text_lines == 0) return false;
  return true;
}
static_assert(numbers_where_the_layout_has_them());

constexpr const LayoutFacts& layout_facts(Layout layout) { return layouts[static_cast<size_t>(layout)]; }

// `words` of a layout's row with its numbers put in: `text_lines` for "{lines}".
std::string layout_words(const char* words, int text_lines);

// Formfeed pages longer than a sheet, told in both modes: which page is the longest
// and how long it is, how many run over 66 lines, and the lines per inch at which a
// sheet holds the longest (or --layout=numbered where none up to 8 does). `chosen`:
// --layout=formfeeds chose the layout, so no formfeed ends those pages within a sheet.
bool pages_over_sheet(const SplitOutcome& split);
std::string over_sheet_sentence(const FormfeedPageLengths& lengths, bool chosen);
// The same as the window's detail rows: the longest page, the remedy, and for a
// chosen layout why the pages run long (empty otherwise).
struct OverSheetRows {
  std::string longest, remedy, chosen;
};
OverSheetRows over_sheet_rows(const FormfeedPageLengths& lengths, bool chosen);

}  // namespace pagetwin
