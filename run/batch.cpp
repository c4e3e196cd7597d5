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
#include "run/decisions.h"
#include "run/line_classes.h"
#include "run/split_failures.h"

namespace pagetwin {

namespace {

// What the report says about one input: lines for standard output, errors for
// standard error (each "FILE: reason"), and the input's status.
struct FileReport {
  std::vector<std::string> lines;
  std::vector<std::string> errors;
  BatchStatus status = BatchStatus::written;

  void fail(BatchStatus s, const std::string& file, const std::string& reason) {
    errors.push_back(file + ": " + reason);
    status = std::max(status, s);
  }
};

// A page file as it stood before the pages were written.
struct PageFileBefore {
  std::string name;
  bool existed = false;
  std::optional<long> pages;  // what it held, when that was counted
};

std::string count_of(long n, const char* thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

std::string layout_sentence(const RunDecisions& run) {
  switch (run.layout) {
    case Layout::formfeeds: return "The file has formfeeds in it: its pages were decided when it was created.";
    case Layout::fixed:
      return "The file has no formfeeds, but blank lines at 66-line intervals: its pages have the standard length.";
    case Layout::numbered:
      return "The file has neither formfeeds nor blanks between pages: Pagetwin set " +
             std::to_string(run.lines_per_page) + " lines to each page.";
    case Layout::none: break;
  }
  return "The file has formfeeds in it, but too few in the sample: its pages are longer than 66 lines.";
}

std::string lines_per_page_line(const RunDecisions& run) {
  switch (run.layout) {
    case Layout::formfeeds: return "Lines per page: as the file's own formfeeds decide.";
    case Layout::fixed: return "Lines per page: " + std::to_string(page_length) + ".";
    case Layout::numbered:
      return "Lines per page: " + std::to_string(run.lines_per_page) + ", then the page number, " +
             std::to_string(page_length) + " in all.";
    case Layout::none: break;
  }
  return "No page files were written: remove the formfeeds and run Pagetwin again.";
}

// "Odd pages: 2, behind a gutter of 12 spaces, appended to REPORT.1ST, which already held 4 pages."
std::string pages_line(const char* which, long pages, const std::string& gutter_note, const PageFileBefore& file,
                       bool replaced) {
  std::string line = std::string(which) + " pages: " + std::to_string(pages) + gutter_note + ", ";
  if (!file.existed)
    line += "written to " + file.name;
  else if (replaced)
    line += "written to " + file.name + " in place of what it held";
  else if (file.pages)
    line += "appended to " + file.name + ", which already held " + count_of(*file.pages, "page");
  else
    line += "appended to " + file.name;
  return line + ".";
}

// The error of a split that did not write its page files whole.
void report_split_failure(FileReport& report, const std::string& input, const SplitOutcome& split) {
  if (split.failure == SplitFailure::none) {
    report.fail(BatchStatus::internal_fault, input, "the page writing stopped before its end");
    return;
  }
  const FailureLine line = failure_line(split, input);
  report.fail(failure_entry(split.failure).batch_status, line.subject, line.clause);
}

PageFileBefore page_file_before(const std::string& name, Layout layout, bool count) {
  PageFileBefore before;
  before.name = name;
  struct stat st {};
  before.existed = stat(name.c_str(), &st) == 0;
  if (before.existed && count) before.pages = pages_held(name, layout);
  return before;
}

// One input through the same analysis and splitting as the full-screen run, with
// nobody watching: no window, no pause, and nothing stops the work.
void split_one(const std::string& name, const Options& options, const BatchPrepare& prepare, FileReport& report) {
  DosTextReader input;
  std::string reason;
  if (!input.open(name, &reason)) {
    report.fail(BatchStatus::cannot_read_input, name, "cannot be opened: " + reason);
    return;
  }
  try {
    if (prepare) prepare(name);
    WorkObserver unwatched;
    RunDecisions run;
    run.typed_name = name;
    Sample sample;
    const int longest = load_sample(input, sample);
    const int read_error = input.read_error();
    input.close();
    // No verdict on a sample that the file did not give whole.
    if (read_error != 0) {
      report_split_failure(report, name,
                           failed_split(SplitFailure::cannot_read_sample, name, std::strerror(read_error)));
      return;
    }
    decide_line_class(run, longest);
    run.formfeed_verdict = count_formfeeds(unwatched, sample);
    if (run.formfeed_verdict == FormfeedVerdict::none) run.blank_line_verdict = blank_line_verdict(sample);
    decide_layout(run);

    // What the page files held is counted before the pages go in.
    const PageFileOptions& page_files = options.page_files;
    const bool count = !options.quiet && !page_files.replace;
    PageFileBefore odd, even;
    if (run.layout != Layout::none) {
      const PageFileNames names = page_file_names(name, page_files.output_dir);
      odd = page_file_before(names.odd, run.layout, count);
      even = page_file_before(names.even, run.layout, count);
      run.split = split_pages(unwatched, split_request(run, page_files));
    }

    report.lines.push_back(name + ": " + layout_sentence(run));
    report.lines.push_back("  " + lines_per_page_line(run));
    if (run.layout == Layout::none) {
      report.fail(BatchStatus::too_few_formfeeds, name,
                  "too few formfeeds for pages of 66 lines or less; no page files were written");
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
    }
    report.lines.push_back(std::string("  ") + line_class(run.line_length_class).batch_advice);
  } catch (const std::exception& fault) {
    report.fail(BatchStatus::internal_fault, name, std::string("stopped: ") + fault.what());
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

int run_batch(const Options& options, std::FILE* out, std::FILE* err, const BatchPrepare& prepare) {
  const std::string& dir = options.page_files.output_dir;
  std::string reason;
  if (!dir.empty() && !output_dir_usable(dir, &reason)) {
    std::fprintf(err, "pagetwin: %s: %s\n", dir.c_str(), reason.c_str());
    return static_cast<int>(BatchStatus::page_files_failed);
  }

  BatchStatus highest = BatchStatus::written;
  for (const std::string& name : options.operands) {
    FileReport report;
    split_one(name, options, prepare, report);
    if (!options.quiet)
      for (const std::string& line : report.lines) std::fprintf(out, "%s\n", line.c_str());
    // Standard output first, so that the two read in order where they meet.
    std::fflush(out);
    for (const std::string& error : report.errors) std::fprintf(err, "pagetwin: %s\n", error.c_str());
    highest = std::max(highest, report.status);
  }
  return static_cast<int>(highest);
}

}  // namespace pagetwin
