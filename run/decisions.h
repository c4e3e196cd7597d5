// What the run decides about its input, step by step, and the rules it decides by:
// the same in the full-screen run and in batch mode.
#pragma once

#include <string>

#include "pages/analysis.h"
#include "pages/split.h"

namespace pagetwin {

// What the options ask of the page files, in both modes.
struct PageFileOptions {
  std::string output_dir;  // where the page files go; empty: beside the input
  bool replace = false;    // existing page files are emptied first instead of appended to
  bool formfeeds = false;  // each page of layouts 1 and 2 ends with a formfeed
};

// What the run decided about its input, step by step.
struct RunDecisions {
  std::string typed_name;     // the first argument exactly as typed
  int line_length_class = 0;  // 1 to 4; 0: no sample analysed
  int gutter_width = 0;
  FormfeedVerdict formfeed_verdict = FormfeedVerdict::none;
  bool blank_line_verdict = false;
  Layout layout = Layout::none;
  int lines_per_page = numbered_text_lines;
  std::string gutter;  // what the splitter puts in front of odd-page lines
  SplitOutcome split;  // how the page writing went, when the layout asked for it
};

// The line-length class of the sample's longest length, and the gutter it gives.
void decide_line_class(RunDecisions& run, int longest);

// The layout that the verdicts ask for, and its page length; the blank-line verdict
// counts only when the sample holds no formfeed.
void decide_layout(RunDecisions& run);

// What the splitter is asked to do with the decisions and the options.
SplitRequest split_request(const RunDecisions& run, const PageFileOptions& options);

}  // namespace pagetwin
