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
#include "platform/machine.h"
#include "run/decisions.h"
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
    case AdviceKind::folding:
      return "No pitch fits every line: at 17 characters per inch (" + std::string(pitch_names[2]) + "), line " +
             std::to_string(w.first_folding) +
             (w.folding == 1 ? " is the one line that folds"
                             : " is the first of " + std::to_string(w.folding) + " lines that fold") +
             " (wider than " + std::to_string(columns_at(widest_pitch)) + " columns with the gutter).";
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

// One input through the same analysis and splitting as the full-screen run, with
// nobody watching: no window, no pause, and nothing but an exit signal stops the work.
void split_one(const std::string& name, const Options& options, const BatchPrepare& prepare, SignalTrap* signals,
               FileReport& report) {
  LineReader input;
  std::string reason;
  RunDecisions run;
  if (!open_input(input, name, options.stdin_path, options.page_files, run, &reason)) {
    report.fail(ExitStatus::cannot_read_input, name, "cannot be opened: " + reason);
    return;
  }
  try {
    if (prepare) prepare(name);
    // What would keep the page files from being written is told before the sample is read.
    const PageFileOptions& chosen = options.page_files;
    if (const SplitOutcome found = check_page_files(page_file_names(run.page_name, chosen.output_dir), input.identity(),
                                                    chosen.layout.value_or(Layout::none), chosen.replace);
        found.failure != SplitFailure::none) {
      report_split_failure(report, name, found);
      return;
    }
    Unwatched unwatched(signals);
    Sample sample;
    const int longest = load_sample(input, sample);
    const int read_error = end_sample(input);
    // No verdict on a sample that the file did not give whole.
    if (read_error != 0) {
      report_split_failure(report, name,
                           failed_split(SplitFailure::cannot_read_sample, name, std::strerror(read_error)));
      return;
    }
    if (!sample.entries[0]) {
      report.fail(ExitStatus::nothing_written, name, "the file holds no text; no page files were written");
      return;
    }
    decide_line_class(run, longest);
    if (options.page_files.layout) {
      choose_layout(run, *options.page_files.layout);  // in place of the verdicts
    } else {
      run.formfeed_verdict = formfeed_verdict(sample);
      if (run.formfeed_verdict == FormfeedVerdict::none) run.blank_line_verdict = blank_line_verdict(sample);
      decide_layout(run);
    }

    const PageFileOptions& page_files = options.page_files;
    PageFileBefore odd, even;
    if (run.layout != Layout::none) {
      const PageFileNames names = page_file_names(run.page_name, page_files.output_dir);
      odd = page_file_before(names.odd);
      even = page_file_before(names.even);
      SplitRequest request = split_request(run, page_files);
      request.pipe = input.is_pipe() ? &input : nullptr;
      request.early_end = &report.early_end;
      run.split = split_pages(unwatched, request);
      // Told after the page lines: the split's reader found it where it stopped.
      run.control_z_cut = run.split.control_z_cut;
      report.wrote_pages = run.split.result == SplitResult::done || run.split.pages > 0;
      // What the page files held, as the splitter counted it before the pages went in.
      odd.pages = run.split.odd_pages_before;
      odd.lines_completed = run.split.odd_lines_completed;
      even.pages = run.split.even_pages_before;
      even.lines_completed = run.split.even_lines_completed;
      even.blank_page = run.split.blank_page;
    }
    // Every line written counts, not only the sample's.
    run.advice =
        advise_pitch(run.line_length_class,
                     run.layout != Layout::none && run.split.result == SplitResult::done ? &run.split.widths : nullptr);

    report.lines.push_back(name + ": " + layout_sentence(run));
    report.lines.push_back("  " + lines_per_page_line(run));
    if (run.layout == Layout::none) {
      report.fail(ExitStatus::nothing_written, name,
                  "too few formfeeds for pages of 66 lines or less; no page files were written "
                  "(--layout=numbered splits it)");
    } else if (run.split.result != SplitResult::done) {
      report_split_failure(report, name, run.split);
      return;
    } else {
      const std::string gutter_note =
          run.gutter.empty() ? ", with no gutter (the lines are too long for one)"
                             : ", behind a gutter of " + count_of(static_cast<long>(run.gutter.size()), "space");
      const bool replaced = page_files.replace;
      report.lines.push_back("  " + pages_line("Odd", (run.split.pages + 1) / 2, gutter_note, odd, replaced));
      report.lines.push_back("  " + pages_line("Even", run.split.pages / 2, "", even, replaced));
      if (run.control_z_cut)
        report.lines.push_back("  A Ctrl-Z ends the file as DOS text, before its end. " +
                               control_z_words(*run.control_z_cut));
    }
    report.lines.push_back("  " + advice_line(run));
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
  struct Written {
    FileIdentity odd, even;
    std::string input;
  };
  std::vector<Written> written;
  int report_error = 0;  // why standard output stopped taking the report
  for (const std::string& name : options.operands) {
    FileReport report;
    const PageFileNames names = page_file_names(name, dir);
    const FileIdentity odd_now = identity_of_path(names.odd), even_now = identity_of_path(names.even);
    const auto earlier = std::find_if(written.begin(), written.end(), [&](const Written& w) {
      return w.odd == odd_now || w.even == even_now || w.odd == even_now || w.even == odd_now;
    });
    try {
      if (earlier != written.end())
        report.fail(ExitStatus::page_files_failed, name,
                    "its page files " + names.odd + " and " + names.even + " hold the pages of " + earlier->input +
                        ", written in this run; nothing was written");
      else
        split_one(name, options, prepare, signals, report);
    } catch (const ProgramExit& exit) {
      // An exit signal, taken at a page start or inside a long page: the split cut
      // both files back to whole pages.
      const std::string kept =
          report.early_end.ended ? kept_words(report.early_end.kept) : "no pages of it were written";
      std::fprintf(err, "pagetwin: %s: ended by signal %d (%s); %s\n", name.c_str(), exit_signal_of(exit.status),
                   strsignal(exit_signal_of(exit.status)), kept.c_str());
      return exit.status;
    }
    if (report.wrote_pages) written.push_back({identity_of_path(names.odd), identity_of_path(names.even), name});
    // A report that cannot be written ends the report, not the work.
    if (report_error == 0) {
      if (!options.quiet)
        for (const std::string& line : report.lines) std::fprintf(out, "%s\n", line.c_str());
      // Standard output first, so that the two read in order where they meet.
      errno = 0;
      if (std::fflush(out) != 0 || std::ferror(out)) report_error = errno != 0 ? errno : EIO;
    }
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
