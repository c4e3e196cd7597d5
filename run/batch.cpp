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

#include "pages/page_files.h"
#include "pages/page_names.h"
#include "platform/headless_machine.h"
#include "run/run.h"
#include "screen/palette.h"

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
    case Layout::fixed: return "Lines per page: 66.";
    case Layout::numbered:
      return "Lines per page: " + std::to_string(run.lines_per_page) + ", then the page number, 66 in all.";
    case Layout::none: break;
  }
  return "No page files were written: remove the formfeeds and run Pagetwin again.";
}

// The pitch advice, by line-length class 1 to 4.
constexpr const char* advice_lines[] = {
    "The longest line in the sample has 65 characters or less: print both files at 10 characters per inch (Pica).",
    "The longest line in the sample has 66 to 84 characters: print both files at 12 characters per inch (Elite).",
    "The longest line in the sample has 85 to 120 characters: print both files at 17 characters per inch "
    "(Compressed).",
    "The longest line in the sample has more than 120 characters: print both files at 17 characters per inch "
    "(Compressed); there is no room for margins.",
};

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

// A reason that the splitter's message gives as a sentence ("It is a FIFO."), as a
// clause of an error line ("it is a FIFO").
std::string as_clause(std::string sentence) {
  if (!sentence.empty() && sentence.back() == '.') sentence.pop_back();
  if (sentence.size() > 1 && sentence[0] >= 'A' && sentence[0] <= 'Z' && sentence[1] >= 'a' && sentence[1] <= 'z')
    sentence[0] = static_cast<char>(sentence[0] - 'A' + 'a');
  return sentence;
}

// The error of a split that did not write its page files whole.
void report_split_failure(FileReport& report, const std::string& input, const SplitOutcome& split) {
  const std::string& file = split.failed_file;
  const std::string& why = split.reason;
  switch (split.failure) {
    case SplitFailure::cannot_reopen:
      report.fail(BatchStatus::cannot_read_input, input, "cannot be opened again: " + why + "; nothing was written");
      return;
    case SplitFailure::cannot_read:
      report.fail(BatchStatus::cannot_read_input, input,
                  "cannot be read to its end: " + why + "; the page files are incomplete");
      return;
    case SplitFailure::input_is_page_file:
      report.fail(BatchStatus::page_files_failed, input,
                  "is itself one of its page files, " + file + "; nothing was written");
      return;
    case SplitFailure::page_files_are_one:
      report.fail(BatchStatus::page_files_failed, file,
                  "the two page files are one and the same file; nothing was written for " + input);
      return;
    case SplitFailure::cannot_open_page_file:
      report.fail(BatchStatus::page_files_failed, file,
                  "the page file cannot be opened or created: " + why + "; nothing was written for " + input);
      return;
    case SplitFailure::cannot_write:
      report.fail(BatchStatus::page_files_failed, file,
                  "the page file cannot be written: " + why + "; the page files of " + input + " keep whole pages, " +
                      std::to_string(split.odd_pages_kept) + " odd and " + std::to_string(split.even_pages_kept) +
                      " even");
      return;
    case SplitFailure::page_file_not_plain:
      report.fail(BatchStatus::page_files_failed, file,
                  "the page file's name is not a plain file: " + as_clause(why) + "; nothing was written for " + input);
      return;
    case SplitFailure::page_file_busy:
      report.fail(BatchStatus::page_files_failed, file,
                  "the page file is being written by another run; nothing was written for " + input);
      return;
    case SplitFailure::page_file_cut_short:
      report.fail(BatchStatus::page_files_failed, file,
                  "the page file was cut short, or ends inside a page: " + as_clause(why) + "; nothing was written for " +
                      input + " (--replace starts it afresh)");
      return;
    case SplitFailure::input_changed:
      report.fail(BatchStatus::cannot_read_input, input,
                  "changed while it was split: " + as_clause(why) + "; the page files may not match it");
      return;
    case SplitFailure::cannot_read_sample:
      report.fail(BatchStatus::cannot_read_input, input, "cannot be read: " + why + "; nothing was written");
      return;
    case SplitFailure::none: break;
  }
  report.fail(BatchStatus::internal_fault, input, "the page writing stopped before its end");
}

PageFileBefore page_file_before(const std::string& name, Layout layout, bool count) {
  PageFileBefore before;
  before.name = name;
  struct stat st {};
  before.existed = stat(name.c_str(), &st) == 0;
  if (before.existed && count) before.pages = pages_held(name, layout);
  return before;
}

// One input through the same analysis and splitting as the full-screen run.
void split_one(const std::string& name, const Options& options, const ProgramConfig& config,
               const BatchPrepare& prepare, FileReport& report) {
  HeadlessMachine machine;
  Program p(machine, config);
  if (prepare) prepare(p, name);
  DosTextReader input;
  std::string reason;
  if (!input.open(name, &reason)) {
    report.fail(BatchStatus::cannot_read_input, name, "cannot be opened: " + reason);
    return;
  }
  p.screen.kit.wn_init();
  use_message_pair(p.screen.colours);
  p.run.typed_name = name;
  try {
    const RunDecisions& run = p.run;
    if (!analyse(p, input)) {
      report_split_failure(report, name, run.split);
      return;
    }
    // What the page files held is counted before the pages go in.
    const bool count = !options.quiet && !p.page_files.replace;
    PageFileBefore odd, even;
    if (run.layout != Layout::none) {
      odd = page_file_before(page_file_name(name, odd_extension, p.page_files.output_dir), run.layout, count);
      even = page_file_before(page_file_name(name, even_extension, p.page_files.output_dir), run.layout, count);
    }
    split_and_advise(p);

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
      const bool replaced = p.page_files.replace;
      report.lines.push_back("  " + pages_line("Odd", (run.split.pages + 1) / 2, gutter_note, odd, replaced));
      report.lines.push_back("  " + pages_line("Even", run.split.pages / 2, "", even, replaced));
    }
    report.lines.push_back(std::string("  ") + advice_lines[run.line_length_class - 1]);
  } catch (const ProgramExit&) {
    // The kit refused a bad handle, and said so on what stood for standard output.
    std::string what = machine.standard_output();
    while (!what.empty() && (what.back() == '\n' || what.back() == '\r')) what.pop_back();
    report.fail(BatchStatus::internal_fault, name, "stopped: " + (what.empty() ? "internal fault" : what));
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

int run_batch(const Options& options, const ProgramConfig& config, std::FILE* out, std::FILE* err,
              const BatchPrepare& prepare) {
  ProgramConfig settings = config;
  settings.page_files = options.page_files;
  const std::string& dir = options.page_files.output_dir;
  std::string reason;
  if (!dir.empty() && !output_dir_usable(dir, &reason)) {
    std::fprintf(err, "pagetwin: %s: %s\n", dir.c_str(), reason.c_str());
    return static_cast<int>(BatchStatus::page_files_failed);
  }

  BatchStatus highest = BatchStatus::written;
  for (const std::string& name : options.operands) {
    FileReport report;
    split_one(name, options, settings, prepare, report);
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
