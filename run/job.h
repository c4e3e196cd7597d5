// One input from its opening to its page files, the same in the full-screen run and
// in batch mode: open, the early checks, the sample, the verdict, the split and the
// advice. The job decides and does the work; what it shows, and every wait, is the
// observer's. It returns how far it got, with what it found in its RunDecisions.
#pragma once

#include <string>

#include "pages/analysis.h"
#include "pages/sample.h"
#include "pages/split.h"
#include "print/print_request.h"
#include "run/decisions.h"

namespace pagetwin {

// What the job tells the mode that presents it, and asks of it, step by step.
class JobObserver {
 public:
  virtual ~JobObserver() = default;

  // The input is open and its page files are named (run.page_name): false ends the
  // job before anything else is looked at (what stood in the way has been told).
  virtual bool named(const RunDecisions& /*run*/) { return true; }
  // The input is open and nothing stands in the page files' way: false ends the job
  // before the sample is read (what stood in the way has been told).
  virtual bool ready(const RunDecisions& /*run*/) { return true; }
  // The sample's reading, the formfeed count and the blank-line check, each as the
  // mode shows it around the step.
  virtual int load_sample(LineReader& input, Sample& sample) { return pagetwin::load_sample(input, sample); }
  virtual FormfeedVerdict count_formfeeds(const Sample& sample) { return formfeed_verdict(sample); }
  virtual bool check_blank_lines(const Sample& sample) { return blank_line_verdict(sample); }
  // The layout is decided (by the verdicts or --layout) and the page files can take
  // it: the verdict is told. `input` is the one the split will read.
  virtual void verdict(const RunDecisions& /*run*/, const LineReader& /*input*/) {}
  // Writes the pages that `request` asks for.
  virtual SplitOutcome split(const SplitRequest& request) = 0;
};

// How far the job got.
enum class JobEnd {
  cannot_open,    // the input could not be opened: JobOutcome::reason says why
  refused,        // the page files cannot take the pages, or the sample could not be read: run.split says why
  not_ready,      // the observer ended the job before the sample
  no_text,        // the input holds no text (see holds_no_text): nothing to split
  no_layout,      // the verdicts found too few formfeeds: no page files, only the advice
  split_failed,   // the split's message says why (run.split)
  escaped,        // Esc stopped the page writing
  pages_written,  // the page files are written and the pitch advised
};

struct JobOutcome {
  JobEnd end = JobEnd::pages_written;
  std::string reason;          // the system's reason the input could not be opened
  bool verdict_taken = false;  // the layout was decided before the job ended
};

// The job's settings: the input as typed, where "-" is read from, what the options
// ask of the page files, and where an early end of the split tells what they kept.
struct JobSettings {
  std::string typed;
  std::string stdin_path = "/dev/stdin";
  PageFileOptions page_files{};
  EarlyEnd* early_end = nullptr;
};

// Runs the job on `settings.typed`; `run` and `sample` are the run's, filled in as
// the job goes.
JobOutcome run_job(const JobSettings& settings, RunDecisions& run, Sample& sample, JobObserver& observer);

// What printing is handed of the pages that the job wrote: their files and title,
// the pitch advised, and the page breaks of the layout. The printer and the passes
// are the caller's to add.
PrintRequest job_print_request(const RunDecisions& run, const PageFileOptions& options);

}  // namespace pagetwin
