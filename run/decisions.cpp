#include "run/decisions.h"

#include "run/line_classes.h"

namespace pagetwin {

void decide_line_class(RunDecisions& run, int longest) {
  run.line_length_class = classify_line_length(longest);
  run.gutter_width = line_class(run.line_length_class).gutter_width;
  if (run.gutter_width != 0) run.gutter = make_gutter(run.gutter_width);
}

void decide_layout(RunDecisions& run) {
  if (run.formfeed_verdict == FormfeedVerdict::too_few) {
    run.layout = Layout::none;
  } else if (run.formfeed_verdict == FormfeedVerdict::enough) {
    run.layout = Layout::formfeeds;
  } else if (run.blank_line_verdict) {
    run.layout = Layout::fixed;
  } else {
    run.layout = Layout::numbered;
    run.lines_per_page = numbered_text_lines;
  }
}

SplitRequest split_request(const RunDecisions& run, const PageFileOptions& options) {
  return {run.typed_name,     run.gutter,      run.layout,       run.lines_per_page,
          options.output_dir, options.replace, options.formfeeds};
}

}  // namespace pagetwin
