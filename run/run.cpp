#include "run/run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

#include "pages/analysis.h"
#include "pages/page_files.h"
#include "pages/page_names.h"
#include "pages/split.h"
#include "pages/written_page_files.h"
#include "platform/open_file.h"
#include "print/print_flow.h"
#include "print/sheet_files.h"
#include "run/control_z_look.h"
#include "run/exit_status.h"
#include "run/job.h"
#include "run/layouts.h"
#include "run/line_classes.h"
#include "run/options.h"
#include "run/run_screens.h"
#include "run/split_failures.h"
#include "run/work_screens.h"
#include "screen/keyboard.h"

namespace pagetwin {

namespace {

using namespace run_screens;

// Shows a message from the current pair and waits for any key under it.
void show_and_wait(ScreenContext& s, const MessageWindow& window, bool drop_typed_ahead) {
  s.windows.message = open_screen(s.kit, window, s.colours);
  if (drop_typed_ahead) poll_abort_key(s);  // one key typed ahead is dropped
  wait_key(s);
  close_window(s.kit, s.windows.message);
}

// A timed message: shown for `seconds`, or until Esc or the help ends it.
void show_timed(ScreenContext& s, const MessageWindow& window, int seconds) {
  s.windows.message = open_screen(s.kit, window, s.colours);
  pause_seconds(s, seconds);
  close_window(s.kit, s.windows.message);
}

// What the command line chose for printing, for both --print and --reprint.
void take_print_choices(const Program& p, PrintRequest& request) {
  request.destination = p.print.destination;
  request.copies = p.print.copies;
  request.paper_path = p.print.paper_path;
  request.duplex = p.print.duplex;
  request.settings_file = p.printer_settings;
  request.output_dir = p.page_files.output_dir;
  request.recovery_line = p.recovery_line;
  request.send = p.print.send;
  request.paper = p.print.paper;
  request.font = p.print.font;
  request.painter = p.print.painter;
}

// The cannot-open message, with the system's reason ("No such file or directory")
// as a sentence of its own below it.
void show_cannot_open(ScreenContext& s, std::string reason) {
  if (!reason.empty() && reason[0] >= 'a' && reason[0] <= 'z') reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
  reason = reason.substr(0, cannot_open_reason_room - 1) + ".";
  s.windows.message = open_screen(s.kit, cannot_open_window, s.colours);
  s.kit.wn_puts(s.windows.message, cannot_open_reason_row, cannot_open_reason_col, reason);
  pause_seconds(s, 5);
  close_window(s.kit, s.windows.message);
}

// The advice window: the sample's, or one that names the line that the whole file's
// advice rests on.
void show_advice(ScreenContext& s, const PitchAdvice& advice, int line_length_class) {
  if (advice.kind == AdviceKind::sample) {
    show_and_wait(s, *line_class(line_length_class).advice, false);
    return;
  }
  const LineWidths& w = advice.widths;
  WindowHandle& slot = s.windows.message;
  slot = open_screen(s.kit, wider_line_window, s.colours);
  s.kit.wn_puts(
      slot, advice_detail_row, advice_detail_col,
      "  Line " + std::to_string(w.widest_line) + " is " + std::to_string(w.widest) + " columns wide on its page.");
  s.kit.wn_puts(slot, advice_detail_row + 1, advice_detail_col,
                "  Print both files at " + std::to_string(advice.pitch) + " characters per inch");
  wait_key(s);
  close_window(s.kit, slot);
}

// --print: the page files just written go to the printer, both passes.
PrintRequest print_request(const Program& p) {
  PrintRequest request = job_print_request(p.run, p.page_files);
  take_print_choices(p, request);
  return request;
}

// A line for the terminal as text: a control character in a name (an escape
// sequence, say) is shown as "?", never obeyed.
std::string printable(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') c = '?';
  return text;
}

// What a page file shows of how it was written: its longest line, and whether its
// pages end with formfeeds. Read as every file is, never waiting on a FIFO.
struct PageFileLook {
  size_t longest_line = 0;
  bool formfeeds = false;
};
PageFileLook look_at_page_file(const std::string& path) {
  PageFileLook look;
  const int fd = open_regular_file(path, nullptr);
  if (fd < 0) return look;
  char block[65536];
  size_t line = 0;
  for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;)
    for (ssize_t i = 0; i < got; ++i) {
      const char c = block[i];
      if (c == '\n' || c == '\f') {
        look.longest_line = std::max(look.longest_line, line);
        look.formfeeds |= c == '\f';
        line = 0;
      } else if (c != '\r') {
        ++line;
      }
    }
  ::close(fd);
  look.longest_line = std::max(look.longest_line, line);
  return look;
}

// Several inputs' page files as one stack: the first request's, then each further
// one's pair. The pitch that fits them all is the narrowest advised.
PrintRequest stacked(const std::vector<PrintRequest>& requests) {
  PrintRequest stack = requests.front();
  for (size_t i = 1; i < requests.size(); ++i) {
    const PrintRequest& r = requests[i];
    stack.later_pairs.push_back(PagePair{r.odd_file, r.even_file, r.title, r.first_page, r.page_breaks});
    stack.pitch = std::max(stack.pitch, r.pitch);
    stack.formfeeds |= r.formfeeds;
  }
  return stack;
}

// --reprint: the page files that FILE's name gives, printed again as they are.
// FILE is not read: the pitch and the page breaks come from the page files, the
// pitch from the class whose lines (behind its gutter) hold their longest line.
PrintRequest reprint_request(const Program& p, const std::string& typed) {
  const PageFileNames names = page_file_names(typed, p.page_files.output_dir);
  const PageFileLook look = look_at_page_file(names.odd);
  PrintRequest request;
  request.odd_file = names.odd;
  request.even_file = names.even;
  request.title = typed;
  request.formfeeds = look.formfeeds;
  request.page_breaks = look.formfeeds ? PageBreaks::formfeeds : PageBreaks::lines;
  request.pitch = line_classes.back().pitch;
  for (const LineClass& c : line_classes)
    if (look.longest_line <= static_cast<size_t>(c.longest) + static_cast<size_t>(c.gutter_width)) {
      request.pitch = c.pitch;
      break;
    }
  return request;
}

// What the split would refuse in a pair of page files that are both there: one cut
// inside a line, a pair that does not pair, a name that is not a plain file, a file
// that another run is writing. A page file that is missing, or that this user may
// read but not write, is the print's to tell or to print.
SplitOutcome reprint_refusal(const PageFileNames& names) {
  struct stat st {};
  if (lstat(names.odd.c_str(), &st) != 0 || lstat(names.even.c_str(), &st) != 0) return SplitOutcome{};
  SplitOutcome found = check_page_files(names, FileIdentity{}, Layout::fixed, false);
  if (found.failure == SplitFailure::cannot_open_page_file) return SplitOutcome{};
  return found;
}

// --reprint of one file or several: their page files in one stack, each pair looked
// at as the split would look at it before anything is asked.
void reprint_pages(Program& p, const std::vector<std::string>& files) {
  for (const std::string& typed : files) {
    const SplitOutcome refused = reprint_refusal(page_file_names(typed, p.page_files.output_dir));
    if (refused.failure == SplitFailure::none) continue;
    p.run.split = refused;
    use_message_pair(p.screen.colours);
    show_split_failure(p.screen, refused);
    if (p.closing_lines != nullptr) {
      const FailureLine line = failure_line(refused, typed);
      p.closing_lines->push_back({true, printable(line.subject + ": " + line.clause)});
    }
    return;
  }
  std::vector<PrintRequest> requests;
  for (const std::string& typed : files) requests.push_back(reprint_request(p, typed));
  PrintRequest request = stacked(requests);
  take_print_choices(p, request);
  request.sheets = p.print.sheets;
  request.sides = p.print.sides;
  request.reprint = true;
  print_page_files(p.screen, *p.print_service, request);
}

// Only this run's pages: what the files held before stays unprinted. The pairing
// made this run's pages start a sheet of their own, at the same page in both.
PrintRequest written_pages(const Program& p) {
  PrintRequest request = print_request(p);
  request.first_page = static_cast<int>(p.run.split.odd_pages_before);
  return request;
}

// With --print: the printer is there to be printed on, or its message says why
// before anything is asked or written.
bool printer_there(Program& p) {
  if (!p.print.print || p.print_service == nullptr) return true;
  PrintRequest request = print_request(p);
  const PageFileNames names = page_file_names(p.run.page_name, p.page_files.output_dir);
  request.odd_file = names.odd;
  request.even_file = names.even;
  return printer_on_offer(p.screen, *p.print_service, request);
}

// The verdict's window, which waits for a key. A file about to be split is looked
// through for a Ctrl-Z meanwhile, so that what it cuts off can be told before the
// pages are written; a pipe cannot be read ahead for it.
void show_verdict(Program& p, const LineReader& input, const MessageWindow& window) {
  std::optional<ControlZLook> look;
  if (p.run.layout != Layout::none && !input.is_pipe()) look.emplace(p.run.typed_name);
  show_and_wait(p.screen, window, true);
  if (look) p.run.control_z_cut = look->cut();
}

// What the full-screen run keeps from one input to the next: whether the printer
// was looked for (and missing), and the page files written so far, each with the
// input whose pages it holds.
struct InputsSoFar {
  bool printer_asked = false;
  bool printer_missing = false;
  WrittenPageFiles written;
  std::vector<std::pair<PageFileNames, std::string>> inputs;
  std::string refusal;  // why the last input's page files were refused, if they were

  void note(const PageFileNames& names, const std::string& typed) {
    written.note(names, typed);
    inputs.emplace_back(names, typed);
  }
  // The input whose pages a pair of page files holds, under whatever names.
  std::string written_input(const PageFileNames& names) const {
    std::error_code ec;
    for (const auto& [written_names, typed] : inputs)
      if (std::filesystem::equivalent(written_names.odd, names.odd, ec) ||
          std::filesystem::equivalent(written_names.even, names.even, ec) ||
          std::filesystem::equivalent(written_names.odd, names.even, ec) ||
          std::filesystem::equivalent(written_names.even, names.odd, ec))
        return typed;
    return "another file of this run";
  }
};

// A long name keeps its end, where the file's own name stands.
std::string fitted_name(const std::string& name, size_t room) {
  return name.size() <= room ? name : "..." + name.substr(name.size() - (room - 3));
}

// The full-screen run's side of a job: a window around every step, the verdict
// waiting for its key, and the progress box while the pages are written.
class ScreenJob : public JobObserver {
 public:
  ScreenJob(Program& p, InputsSoFar& so_far, const std::string& typed) : p_(p), so_far_(so_far), typed_(typed) {}

  // A pair of page files takes the pages of one input per run, as in batch mode.
  bool named(const RunDecisions& run) override {
    const PageFileNames names = page_file_names(run.page_name, p_.page_files.output_dir);
    const std::optional<std::string> refusal = so_far_.written.refusal(names);
    if (!refusal) return true;
    so_far_.refusal = *refusal;
    ScreenContext& s = p_.screen;
    use_message_pair(s.colours);
    s.windows.message = open_screen(s.kit, taken_page_files_window, s.colours);
    s.kit.wn_puts(s.windows.message, taken_name_row, taken_col, fitted_name(names.odd, taken_room));
    s.kit.wn_puts(s.windows.message, taken_input_row, taken_col,
                  fitted_name("holds the pages of " + so_far_.written_input(names), taken_room));
    wait_key(s);
    close_window(s.kit, s.windows.message);
    return false;
  }
  // The printer is looked for before the first input that opens.
  bool ready(const RunDecisions& /*run*/) override {
    if (so_far_.printer_asked) return true;
    so_far_.printer_asked = true;
    so_far_.printer_missing = !printer_there(p_);
    return !so_far_.printer_missing;
  }
  int load_sample(LineReader& input, Sample& sample) override {
    return load_sample_on_screen(p_.screen, input, sample);
  }
  FormfeedVerdict count_formfeeds(const Sample& sample) override {
    return count_formfeeds_on_screen(p_.screen, sample);
  }
  bool check_blank_lines(const Sample& sample) override { return blank_line_pages_on_screen(p_.screen, sample); }
  void verdict(const RunDecisions& run, const LineReader& input) override {
    const LayoutFacts& facts = layout_facts(run.layout);
    show_verdict(p_, input, run.layout_chosen ? *facts.chosen_window : *facts.verdict_window);
  }
  SplitOutcome split(const SplitRequest& request) override {
    ScreenContext& s = p_.screen;
    // What a Ctrl-Z leaves out is told before any page is written, for a few seconds.
    if (const auto& cut = p_.run.control_z_cut) {
      s.windows.message = open_screen(s.kit, control_z_window, s.colours);
      s.kit.wn_puts(s.windows.message, control_z_row, control_z_col, control_z_words(*cut));
      pause_seconds(s, 4);
      close_window(s.kit, s.windows.message);
    }
    SplitOutcome outcome = split_on_screen(s, request);
    if (outcome.result == SplitResult::done || outcome.pages > 0)
      so_far_.note(page_file_names(request.named(), request.output_dir), typed_);
    return outcome;
  }

 private:
  Program& p_;
  InputsSoFar& so_far_;
  const std::string& typed_;
};

// What the run shows once the job has ended; false when ESC ended page writing,
// which ends the run at once.
bool show_job_end(Program& p, const JobOutcome& outcome) {
  ScreenContext& s = p.screen;
  RunDecisions& run = p.run;
  switch (outcome.end) {
    case JobEnd::cannot_open: show_cannot_open(s, outcome.reason); break;
    case JobEnd::refused:
      use_message_pair(s.colours);
      show_split_failure(s, run.split);
      break;
    case JobEnd::no_text: show_and_wait(s, no_text_window, true); break;
    case JobEnd::escaped: return false;
    case JobEnd::not_ready:
    case JobEnd::split_failed: break;  // its message said why; straight to the closing box
    case JobEnd::pages_written:
      // What was put behind the pages already there, so that the pages pair on paper.
      if (run.split.odd_lines_completed > 0 || run.split.even_lines_completed > 0)
        show_and_wait(s, lines_completed_window, false);
      if (run.split.blank_page) show_and_wait(s, blank_page_window, false);
      [[fallthrough]];
    case JobEnd::no_layout:
      // A message like the others: the progress box is closed by now.
      show_advice(s, run.advice, run.line_length_class);
      if (pages_over_sheet(run.split)) show_over_sheet(s, run.split.page_lengths, run.layout_chosen);
      if (outcome.end == JobEnd::pages_written && p.print.pdf) {
        const PrintRequest written = print_request(p);
        write_sheet_pdfs_shown(p.screen, p.print, written.odd_file, written.even_file, written.pitch,
                               written.page_breaks == PageBreaks::formfeeds);
      }
      break;
  }
  return true;
}

// A page file's name as the terminal gives it: as written when it is in the current
// directory, else in full.
std::string shown_path(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path path(name);
  const fs::path dir = fs::weakly_canonical(fs::absolute(path, ec).parent_path(), ec);
  if (!ec && dir == fs::weakly_canonical(fs::current_path(ec), ec)) return path.filename().string();
  const fs::path full = fs::absolute(path, ec);
  return ec ? name : full.lexically_normal().string();
}

std::string count_of(long n, const char* thing) { return std::to_string(n) + " " + thing + (n == 1 ? "" : "s"); }

// "REPORT.1ST: 3 odd pages of this run, appended (6 in the file)".
std::string page_file_line(const std::string& name, const char* which, long pages, long before, bool blank_first) {
  std::string line = shown_path(name) + ": " + count_of(pages, which) + " of this run";
  if (before > 0 || blank_first)
    line += blank_first ? ", appended after a blank page that keeps the pairs" : ", appended";
  const long in_file = before + (blank_first ? 1 : 0) + pages;
  return line + " (" + std::to_string(in_file) + " in the file)";
}

// What the terminal is told of one input once the screen is given back: the page
// files it wrote to, or why it got none.
void note_job_end(Program& p, const std::string& typed, const JobOutcome& outcome, const InputsSoFar& so_far) {
  if (p.closing_lines == nullptr) return;
  std::vector<ClosingLine>& lines = *p.closing_lines;
  const RunDecisions& run = p.run;
  const auto nothing = [&](const std::string& subject, const std::string& clause) {
    lines.push_back({true, printable(subject + ": " + clause)});
  };
  switch (outcome.end) {
    case JobEnd::cannot_open: nothing(typed, "cannot be opened: " + outcome.reason); break;
    case JobEnd::no_text: nothing(typed, "the file holds no text; no page files were written"); break;
    case JobEnd::not_ready:
      if (so_far.printer_missing)
        nothing(typed, "no page files were written, as the printer could not be used");
      else
        nothing(typed, so_far.refusal);
      break;
    case JobEnd::no_layout:
      nothing(typed,
              "too few formfeeds for pages of 66 lines or less; no page files were written "
              "(--layout=numbered splits it)");
      break;
    case JobEnd::refused:
    case JobEnd::split_failed:
      if (run.split.failure != SplitFailure::none) {
        const FailureLine line = failure_line(run.split, typed);
        nothing(line.subject, line.clause);
      } else {
        nothing(typed, "the page writing stopped before its end");
      }
      break;
    case JobEnd::escaped: break;  // what the page files kept is told with the early end
    case JobEnd::pages_written: {
      const SplitOutcome& split = run.split;
      lines.push_back({false, printable(page_file_line(split.odd_name, "odd page", (split.pages + 1) / 2,
                                                       split.odd_pages_before, false))});
      lines.push_back({false, printable(page_file_line(split.even_name, "even page", split.pages / 2,
                                                       split.even_pages_before, split.blank_page))});
      break;
    }
  }
}

}  // namespace

int run_sequence(Program& p, const std::vector<std::string>& args) {
  ScreenContext& s = p.screen;
  WindowKit& kit = s.kit;
  ColourScheme& colours = s.colours;
  WindowSlots& windows = s.windows;

  ScreenOperands operands;
  std::string left_over;  // main has told it already, and refused the run
  screen_operands(args, p.print.reprint, p.page_files.output_dir, &operands, &left_over);

  kit.wn_init();
  if (s.machine.display_kind() == display_monochrome) colours.background_colour = 0;
  if (operands.repaint) kit.set_output_method(0);

  colours.window_attr = palette::main_text(colours.background_colour);
  windows.status = kit.wn_open(WindowStyle::borderless, 24, 0, 80, 1, colours.window_attr, 0);
  kit.wn_printf(windows.status, "%s", status_text);
  colours.border_attr = palette::main_border(colours.background_colour);
  windows.main = kit.wn_open(WindowStyle::bordered, 0, 0, 78, 22, colours.window_attr, colours.border_attr);
  bright_title(kit, windows.main, main_title);

  use_message_pair(colours);
  show_timed(s, banner_window, 3);

  if (operands.files.empty()) {
    show_timed(s, usage_window, 8);
  } else if (p.print.reprint) {
    if (p.print_service != nullptr) reprint_pages(p, operands.files);
  } else {
    // The inputs one after another, each with its verdict and advice; with --print,
    // the pages of them all go to the printer at the end, in one stack.
    std::vector<PrintRequest> stack;
    InputsSoFar so_far;
    for (size_t i = 0; i < operands.files.size(); ++i) {
      const std::string& typed = operands.files[i];
      if (i > 0) {
        p.run = RunDecisions{};
        p.sample = Sample{};
        kit.wn_clr(windows.main);
      }
      ScreenJob job(p, so_far, typed);
      const JobOutcome outcome = run_job({typed, p.stdin_path, p.page_files, p.early_end}, p.run, p.sample, job);
      note_job_end(p, typed, outcome, so_far);
      if (!show_job_end(p, outcome)) return exit_code(ExitStatus::screen_run_ended);  // ESC: the windows stay
      // Without the printer, nothing is asked or written for any input.
      if (so_far.printer_missing) break;
      if (outcome.end == JobEnd::pages_written) stack.push_back(written_pages(p));
    }
    if (!stack.empty() && p.print.print && p.print_service != nullptr) {
      PrintRequest request = stacked(stack);
      take_print_choices(p, request);
      print_page_files(p.screen, *p.print_service, request);
    }
  }

  kit.wn_clr(windows.main);
  // The closing box: the message pair the other way round.
  colours.border_attr = palette::message_text(colours.background_colour);
  colours.window_attr = palette::red_on_grey;
  show_timed(s, closing_window, 2);
  close_window(kit, windows.main);
  close_window(kit, windows.status);
  return exit_code(kit.wn_exit() ? ExitStatus::screen_run_ended : ExitStatus::screen_not_started);
}

int run_program(Machine& machine, const std::vector<std::string>& args, const ProgramConfig& config) {
  try {
    Program program(machine, config);
    return run_sequence(program, args);
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
}

}  // namespace pagetwin
