/*
 * Puts numbers into the wording about a layout and about formfeed pages longer than a sheet.
 * Layout texts are templates whose marks are replaced; the long-page texts are built from measured
 * lengths, as one running sentence or as separate rows. Neither of those two checks that a page is
 * too long, so pages_over_sheet has to be asked first.
 */
#include "run/layouts.h"

namespace pagetwin {

std::string layout_words(const char* words, int text_lines) {
  // Each search restarts at the front and still ends, as the digits put in never form a mark:
  // "Lines per page: {page}." becomes "Lines per page: 66."
  std::string text = words;
  for (const auto& [mark, number] : {std::pair<std::string_view, int>{"{lines}", text_lines}, {"{page}", page_length}})
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), std::to_string(number));
  return text;
}

namespace {

std::string count_of(int n, const char* thing) { return std::to_string(n) + " " + thing + (n == 1 ? "" : "s"); }

}  // namespace

bool pages_over_sheet(const SplitOutcome& split) { return split.page_lengths.over_sheet > 0; }

std::string over_sheet_sentence(const FormfeedPageLengths& lengths, bool chosen) {
  std::string text = "Page " + std::to_string(lengths.longest_page) + " is " + count_of(lengths.longest, "line") +
                     " long, longer than a sheet of " + std::to_string(page_length) + " lines";
  // A single long page is already named above. With pages 2 and 5 too long and 5 the longest, this
  // adds "(2 pages are; the first is page 2)".
  if (lengths.over_sheet > 1)
    text += " (" + std::to_string(lengths.over_sheet) + " pages are; the first is page " +
            std::to_string(lengths.first_over_sheet) + ")";
  if (lengths.lines_per_inch != 0)
    text += ": print both files at " + std::to_string(lengths.lines_per_inch) +
            " lines per inch, so that every page fits its sheet.";
  else
    text += ": no setting up to " + std::to_string(max_lines_per_inch) +
            " lines per inch fits it on a sheet; run Pagetwin again with --layout=numbered.";
  if (chosen) text += " No formfeed ends those pages within " + std::to_string(page_length) + " lines.";
  return text;
}

OverSheetRows over_sheet_rows(const FormfeedPageLengths& lengths, bool chosen) {
  OverSheetRows rows;
  rows.longest = "  Page " + std::to_string(lengths.longest_page) + " is " + count_of(lengths.longest, "line") +
                 " long; " + count_of(lengths.over_sheet, "page") + " over " + std::to_string(page_length) + ".";
  // Zero lines per inch means that no setting fits the longest page, as in over_sheet_sentence.
  rows.remedy = lengths.lines_per_inch != 0
                    ? "  Print both files at " + std::to_string(lengths.lines_per_inch) + " lines per inch."
                    : "  None fits: split again with --layout=numbered.";
  if (chosen) rows.chosen = "  No formfeed ends them within " + std::to_string(page_length) + " lines.";
  return rows;
}

}  // namespace pagetwin
