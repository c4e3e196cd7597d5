#include "run/batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "pages/analysis.h"
#include "pages/page_files.h"
#include "pages/page_names.h"
#include "pages/sample.h"
#include "pages/split.h"
#include "pages/written_page_files.h"
#include "platform/machine.h"
#include "print/sheet_files.h"
#include "run/decisions.h"
#include "run/job.h"
#include "run/layouts.h"
#include "run/line_classes.h"
#include "run/split_failures.h"

namespace pagetwin {

namespace {

// What the report says about one input: lines for standard output, errors for
// standard error (each "FILE: reason"), and the input's status.
struct FileReport {
  std::vector<std::string> lines;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;  // lines of `lines` that standard error takes when nothing else tells them
  ExitStatus status = ExitStatus::written;

  void fail(ExitStatus s, const std::string& file, const std::string& reason) {
    errors.push_back(file + ": " + reason);
    status = std::max(status, s);
  }
  bool wrote_pages = false;  // the page files got pages of this input
  EarlyEnd early_end;        // what they kept when an exit signal ended the split
};

// A page file as it stood before the pages were written.
struct PageFileBefore {
  std::string name;
  bool existed = false;
  long pages = 0;           // what it held
  int lines_completed = 0;  // empty lines that completed its short last page
  bool blank_page = false;  // a blank page went in first, so that the pages pair
};

std::string count_of(long n, const char* thing) { return std::to_string(n) + " " + thing + (n == 1 ? "" : "s"); }

std::string layout_sentence(const RunDecisions& run) {
  const LayoutFacts& facts = layout_facts(run.layout);
  return layout_words(run.layout_chosen ? facts.chosen_sentence : facts.verdict_sentence, run.lines_per_page);
}

std::string lines_per_page_line(const RunDecisions& run) {
  return layout_words(layout_facts(run.layout).lines_per_page_line, run.lines_per_page);
}

constexpr const char* pitch_names[] = {"Pica", "Elite", "Compressed"};  // 10, 12, 17

// The advice line, from the sample or from a line that the split wrote.
std::string advice_line(const RunDecisions& run) {
  const PitchAdvice& advice = run.advice;
  const LineWidths& w = advice.widths;
  switch (advice.kind) {
    case AdviceKind::sample: break;
    case AdviceKind::wider_line:
      return "Line " + std::to_string(w.widest_line) + " is " + std::to_string(w.widest) +
             " columns wide on its page, longer than any in the sample: print both files at " +
             std::to_string(advice.pitch) + " characters per inch (" + pitch_names[advice.pitch == 12 ? 1 : 2] + ").";
  }
  return line_class(run.line_length_class).batch_advice;
}

// "Odd pages: 2, behind a gutter of 12 spaces, appended to REPORT.1ST, which already held 4 pages."
std::string pages_line(const char* which, long pages, const std::string& gutter_note, const PageFileBefore& file,
                       bool replaced) {
  std::string line = std::string(which) + " pages: " + std::to_string(pages) + gutter_note + ", ";
  if (!file.existed)
    line += "written to " + file.name;
  else if (replaced)
    line += "written to " + file.name + " in place of what it held";
  else
    line += "appended to " + file.name + ", which already held " + count_of(file.pages, "page");
  if (file.lines_completed > 0)
    line += ", its last page completed with " + count_of(file.lines_completed, "empty line");
  if (file.blank_page) line += ", after a blank page that keeps the odd and even pages paired";
  return line + ".";
}

// The error of a split that did not write its page files whole.
void report_split_failure(FileReport& report, const std::string& input, const SplitOutcome& split) {
  if (split.failure == SplitFailure::none) {
    report.fail(ExitStatus::internal_fault, input, "the page writing stopped before its end");
    return;
  }
  const FailureLine line = failure_line(split, input);
  report.fail(failure_entry(split.failure).batch_status, line.subject, line.clause);
}

PageFileBefore page_file_before(const std::string& name) {
  PageFileBefore before;
  before.name = name;
  struct stat st {};
  before.existed = stat(name.c_str(), &st) == 0;
  return before;
}

// Nobody watches: nothing stops the work but an exit signal, which ends the program
// at the next page start, or inside a long formfeed page.
class Unwatched : public WorkObserver {
 public:
  explicit Unwatched(SignalTrap* trap) : trap_(trap) {}
  bool should_stop() override {
    check_interrupt();
    return false;
  }
  void check_interrupt() override {
    if (trap_ != nullptr && trap_->exit_signal() != 0) throw ProgramExit{signal_exit_code(trap_->take_exit_signal())};
  }

 private:
  SignalTrap* trap_;
};

// Batch mode's side of a job: nothing is shown while the work goes on, and nothing
// but an exit signal stops it. What the page files held is noted before the pages go
// in, for the report.
class BatchJob : public JobObserver {
 public:
  BatchJob(const std::string& name, const PageFileOptions& options, const BatchPrepare& prepare, SignalTrap* signals,
           WrittenPageFiles& written, FileReport& report)
      : name_(name), options_(options), prepare_(prepare), unwatched_(signals), written_(written), report_(report) {}

  // A pair of page files takes the pages of one input per call, whatever names lead
  // to it: two pipes, /dev/stdin twice, --name against a file, a hard link.
  bool named(const RunDecisions& run) override {
    if (const auto refusal = written_.refusal(page_file_names(run.page_name, options_.output_dir))) {
      report_.fail(ExitStatus::page_files_failed, name_, *refusal);
      return false;
    }
    return true;
  }

  bool ready(const RunDecisions& /*run*/) override {
    if (prepare_) prepare_(name_);
    return true;
  }
  SplitOutcome split(const SplitRequest& request) override {
    const PageFileNames names = page_file_names(request.named(), request.output_dir);
    odd = page_file_before(names.odd);
    even = page_file_before(names.even);
    SplitRequest watched = request;
    watched.early_end = &report_.early_end;
    SplitOutcome outcome = split_pages(unwatched_, watched);
    report_.wrote_pages = outcome.result == SplitResult::done || outcome.pages > 0;
    if (report_.wrote_pages) written_.note(names, name_);
    // What the page files held, as the splitter counted it before the pages went in.
    odd.pages = outcome.odd_pages_before;
    odd.lines_completed = outcome.odd_lines_completed;
    even.pages = outcome.even_pages_before;
    even.lines_completed = outcome.even_lines_completed;
    even.blank_page = outcome.blank_page;
    return outcome;
  }

  PageFileBefore odd, even;

 private:
  const std::string& name_;
  const PageFileOptions& options_;
  const BatchPrepare& prepare_;
  Unwatched unwatched_;
  WrittenPageFiles& written_;
  FileReport& report_;
};

// One input through the job that the full-screen run runs, with nobody watching,
// told in the report's lines.
void split_one(const std::string& name, const Options& options, const BatchPrepare& prepare, SignalTrap* signals,
               WrittenPageFiles& written, FileReport& report) {
  RunDecisions run;
  try {
    BatchJob job(name, options.page_files, prepare, signals, written, report);
    Sample sample;
    JobSettings settings{name, options.stdin_path, options.page_files};
    const JobOutcome outcome = run_job(settings, run, sample, job);
    switch (outcome.end) {
      case JobEnd::cannot_open:
        report.fail(ExitStatus::cannot_read_input, name, "cannot be opened: " + outcome.reason);
        return;
      case JobEnd::no_text:
        report.fail(ExitStatus::nothing_written, name, "the file holds no text; no page files were written");
        return;
      case JobEnd::refused:
        if (!outcome.verdict_taken) {
          report_split_failure(report, name, run.split);
          return;
        }
        break;
      case JobEnd::not_ready: return;  // its page files took another input's pages: told
      case JobEnd::no_layout:
      case JobEnd::split_failed:
      case JobEnd::escaped:
      case JobEnd::pages_written: break;
    }

    report.lines.push_back(name + ": " + layout_sentence(run));
    report.lines.push_back("  " + lines_per_page_line(run));
    if (outcome.end == JobEnd::no_layout) {
      report.fail(ExitStatus::nothing_written, name,
                  "too few formfeeds for pages of 66 lines or less; no page files were written "
                  "(--layout=numbered splits it)");
    } else if (outcome.end != JobEnd::pages_written) {
      report_split_failure(report, name, run.split);
      return;
    } else {
      const std::string gutter_note =
          run.gutter.empty() ? ", with no gutter (the lines are too long for one)"
                             : ", behind a gutter of " + count_of(static_cast<long>(run.gutter.size()), "space");
      const bool replaced = options.page_files.replace;
      report.lines.push_back("  " + pages_line("Odd", (run.split.pages + 1) / 2, gutter_note, job.odd, replaced));
      report.lines.push_back("  " + pages_line("Even", run.split.pages / 2, "", job.even, replaced));
      // Told after the page lines: the split's reader found it where it stopped.
      if (run.control_z_cut)
        report.lines.push_back("  A Ctrl-Z ends the file as DOS text, before its end. " +
                               control_z_words(*run.control_z_cut));
    }
    report.lines.push_back("  " + advice_line(run));
    // Pages over a sheet pair only at the lines per inch advised, or not at all: told
    // even to a quiet run, though the page files are written as the input's formfeeds
    // make them.
    if (outcome.end == JobEnd::pages_written && pages_over_sheet(run.split)) {
      const std::string sentence = over_sheet_sentence(run.split.page_lengths, run.layout_chosen);
      report.lines.push_back("  " + sentence);
      report.warnings.push_back(name + ": " + sentence);
    }
    if (outcome.end == JobEnd::pages_written && options.print.pdf) {
      const PrintRequest drawn = job_print_request(run, options.page_files);
      const std::string error = write_sheet_pdfs(options.print, drawn.odd_file, drawn.even_file, drawn.pitch,
                                                 drawn.page_breaks == PageBreaks::formfeeds);
      if (error.empty())
        report.lines.push_back("  Sheets drawn as PDF: " + drawn.odd_file + ".pdf and " + drawn.even_file + ".pdf");
      else
        report.fail(ExitStatus::page_files_failed, name, "the sheets couldn't be written as PDF: " + error);
    }
  } catch (const std::exception& fault) {
    report.fail(ExitStatus::internal_fault, name, std::string("stopped: ") + fault.what());
  }
}

// The output directory must be there, and take new files, before any file is split.
bool output_dir_usable(const std::string& dir, std::string* reason) {
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) {
    *reason = std::string("the directory for the page files cannot be used: ") + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *reason = "the directory for the page files is not a directory";
    return false;
  }
  if (access(dir.c_str(), W_OK | X_OK) != 0) {
    *reason = std::string("page files cannot be created in this directory: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

int run_batch(const Options& options, std::FILE* out, std::FILE* err, const BatchPrepare& prepare,
              SignalTrap* signals) {
  const std::string& dir = options.page_files.output_dir;
  std::string reason;
  if (!dir.empty() && !output_dir_usable(dir, &reason)) {
    std::fprintf(err, "pagetwin: %s: %s\n", dir.c_str(), reason.c_str());
    return exit_code(ExitStatus::page_files_failed);
  }

  ExitStatus highest = ExitStatus::written;
  // The page files that each input's pages went to: another input's pages would be
  // merged into them, or would replace them with --replace.
  WrittenPageFiles written;
  int report_error = 0;  // why standard output stopped taking the report
  for (const std::string& name : options.operands) {
    FileReport report;
    try {
      split_one(name, options, prepare, signals, written, report);
    } catch (const ProgramExit& exit) {
      // An exit signal, taken at a page start or inside a long page: the split cut
      // both files back to whole pages.
      const std::string kept =
          report.early_end.ended ? kept_words(report.early_end.kept) : "no pages of it were written";
      std::fprintf(err, "pagetwin: %s: ended by signal %d (%s); %s\n", name.c_str(), exit_signal_of(exit.status),
                   strsignal(exit_signal_of(exit.status)), kept.c_str());
      return exit.status;
    }
    // A report that cannot be written ends the report, not the work.
    if (report_error == 0) {
      if (!options.quiet)
        for (const std::string& line : report.lines) std::fprintf(out, "%s\n", line.c_str());
      // Standard output first, so that the two read in order where they meet.
      errno = 0;
      if (std::fflush(out) != 0 || std::ferror(out)) report_error = errno != 0 ? errno : EIO;
    }
    if (options.quiet || report_error != 0)
      for (const std::string& warning : report.warnings) std::fprintf(err, "pagetwin: %s\n", warning.c_str());
    for (const std::string& error : report.errors) std::fprintf(err, "pagetwin: %s\n", error.c_str());
    highest = std::max(highest, report.status);
  }
  if (report_error != 0) {
    std::fprintf(err, "pagetwin: cannot write to standard output: %s\n", std::strerror(report_error));
    highest = std::max(highest, ExitStatus::usage);
  }
  return exit_code(highest);
}

}  // namespace pagetwin
