#include "run/job.h"

#include <cstring>

#include "pages/page_files.h"
#include "pages/page_names.h"
#include "run/layouts.h"

namespace pagetwin {

namespace {

// What would keep the page files from being written, looked for without writing:
// false, with the split's own outcome in `run.split`, when there is something.
bool page_files_free(const RunDecisions& run, const LineReader& input, const PageFileOptions& options, Layout layout,
                     SplitOutcome& found) {
  found =
      check_page_files(page_file_names(run.page_name, options.output_dir), input.identity(), layout, options.replace);
  return found.failure == SplitFailure::none;
}

}  // namespace

JobOutcome run_job(const JobSettings& settings, RunDecisions& run, Sample& sample, JobObserver& observer) {
  JobOutcome outcome;
  const PageFileOptions& options = settings.page_files;
  LineReader input;
  if (!open_input(input, settings.typed, settings.stdin_path, options, run, &outcome.reason)) {
    outcome.end = JobEnd::cannot_open;
    return outcome;
  }
  const auto end = [&](JobEnd e) {
    outcome.end = e;
    return outcome;
  };
  if (!observer.named(run)) return end(JobEnd::not_ready);
  // What would keep the page files from being written is told before the sample or
  // the first question: a layout chosen with --layout is checked for at once.
  if (!page_files_free(run, input, options, options.layout.value_or(Layout::none), run.split))
    return end(JobEnd::refused);
  if (!observer.ready(run)) return end(JobEnd::not_ready);

  const int longest = observer.load_sample(input, sample);
  // Looked for before the reading ends: what follows a full sample is read on.
  const bool no_text = holds_no_text(sample, input);
  // No verdict on a sample that the file did not give whole.
  if (const int read_error = end_sample(input); read_error != 0) {
    run.split = failed_split(SplitFailure::cannot_read_sample, run.typed_name, std::strerror(read_error));
    return end(JobEnd::refused);
  }
  // An input with nothing to print (no line, or only blanks, formfeeds, carriage
  // returns and NUL bytes) makes no page files: they would print blank sheets.
  if (no_text) {
    run.no_text = true;
    return end(JobEnd::no_text);
  }
  decide_line_class(run, longest);
  if (options.layout) {
    // A chosen layout replaces the verdict: the sample is not searched for one.
    choose_layout(run, *options.layout);
  } else {
    run.formfeed_verdict = observer.count_formfeeds(sample);
    if (run.formfeed_verdict == FormfeedVerdict::none) run.blank_line_verdict = observer.check_blank_lines(sample);
    decide_layout(run);
  }
  outcome.verdict_taken = true;
  // The page files as the layout finds them: cut short, or not paired.
  if (!page_files_free(run, input, options, run.layout, run.split)) return end(JobEnd::refused);
  observer.verdict(run, input);

  if (run.layout != Layout::none) {
    SplitRequest request = split_request(run, options);
    request.pipe = input.is_pipe() ? &input : nullptr;
    request.early_end = settings.early_end;
    run.split = observer.split(request);
    // The split's reader found where a Ctrl-Z ended the input.
    if (run.split.control_z_cut) run.control_z_cut = run.split.control_z_cut;
    if (run.split.result == SplitResult::escaped) return end(JobEnd::escaped);
    if (run.split.result == SplitResult::failed) return end(JobEnd::split_failed);
  }
  // Every line written counts, not only the sample's.
  run.advice = advise_pitch(run.line_length_class, run.layout != Layout::none ? &run.split.widths : nullptr);
  return end(run.layout == Layout::none ? JobEnd::no_layout : JobEnd::pages_written);
}

PrintRequest job_print_request(const RunDecisions& run, const PageFileOptions& options) {
  PrintRequest request;
  request.odd_file = run.split.odd_name;
  request.even_file = run.split.even_name;
  request.title = run.page_name;
  request.pitch = run.advice.pitch;
  request.formfeeds = run.layout == Layout::formfeeds || options.formfeeds;
  // Page files written with a formfeed after every page divide at their formfeeds.
  request.page_breaks = options.formfeeds ? PageBreaks::formfeeds : layout_facts(run.layout).page_breaks;
  return request;
}

}  // namespace pagetwin
