#include "run/run.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "pages/analysis.h"
#include "pages/page_files.h"
#include "pages/page_names.h"
#include "pages/split.h"
#include "platform/open_file.h"
#include "print/print_flow.h"
#include "print/sheet_files.h"
#include "run/control_z_look.h"
#include "run/exit_status.h"
#include "run/job.h"
#include "run/layouts.h"
#include "run/line_classes.h"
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
  if (advice.kind == AdviceKind::wider_line) {
    slot = open_screen(s.kit, wider_line_window, s.colours);
    s.kit.wn_puts(
        slot, advice_detail_row, advice_detail_col,
        "  Line " + std::to_string(w.widest_line) + " is " + std::to_string(w.widest) + " columns wide on its page.");
    s.kit.wn_puts(slot, advice_detail_row + 1, advice_detail_col,
                  "  Print both files at " + std::to_string(advice.pitch) + " characters per inch");
  } else {
    slot = open_screen(s.kit, folding_window, s.colours);
    s.kit.wn_puts(slot, folding_detail_row, advice_detail_col,
                  w.folding == 1 ? "  Line " + std::to_string(w.first_folding) + " is the one line that folds."
                                 : "  Line " + std::to_string(w.first_folding) + " is the first of " +
                                       std::to_string(w.folding) + " lines that fold.");
  }
  wait_key(s);
  close_window(s.kit, slot);
}

// --print: the page files just written go to the printer, both passes.
PrintRequest print_request(const Program& p) {
  PrintRequest request = job_print_request(p.run, p.page_files);
  take_print_choices(p, request);
  return request;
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

// --reprint: the page files that FILE's name gives, printed again as they are.
// FILE is not read: the pitch and the page breaks come from the page files, the
// pitch from the class whose lines (behind its gutter) hold their longest line.
void reprint_pages(Program& p, const std::string& typed) {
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
  take_print_choices(p, request);
  request.sheets = p.print.sheets;
  request.sides = p.print.sides;
  request.reprint = true;
  print_page_files(p.screen, *p.print_service, request);
}

// Only this run's pages: what the files held before stays unprinted. The pairing
// made this run's pages start a sheet of their own, at the same page in both.
void print_pages(Program& p) {
  PrintRequest request = print_request(p);
  request.first_page = static_cast<int>(p.run.split.odd_pages_before);
  print_page_files(p.screen, *p.print_service, request);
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

// The full-screen run's side of a job: a window around every step, the verdict
// waiting for its key, and the progress box while the pages are written.
class ScreenJob : public JobObserver {
 public:
  explicit ScreenJob(Program& p) : p_(p) {}

  bool ready(const RunDecisions& /*run*/) override { return printer_there(p_); }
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
    return split_on_screen(s, request);
  }

 private:
  Program& p_;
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
      if (outcome.end == JobEnd::pages_written && p.print.pdf) {
        const PrintRequest written = print_request(p);
        write_sheet_pdfs_shown(p.screen, p.print, written.odd_file, written.even_file, written.pitch,
                               written.page_breaks == PageBreaks::formfeeds);
      }
      if (outcome.end == JobEnd::pages_written && p.print.print && p.print_service != nullptr) print_pages(p);
      break;
  }
  return true;
}

}  // namespace

int run_sequence(Program& p, const std::vector<std::string>& args) {
  ScreenContext& s = p.screen;
  WindowKit& kit = s.kit;
  ColourScheme& colours = s.colours;
  WindowSlots& windows = s.windows;

  kit.wn_init();
  if (s.machine.display_kind() == display_monochrome) colours.background_colour = 0;
  if (args.size() >= 2) kit.set_output_method(0);

  colours.window_attr = palette::main_text(colours.background_colour);
  windows.status = kit.wn_open(WindowStyle::borderless, 24, 0, 80, 1, colours.window_attr, 0);
  kit.wn_printf(windows.status, "%s", status_text);
  colours.border_attr = palette::main_border(colours.background_colour);
  windows.main = kit.wn_open(WindowStyle::bordered, 0, 0, 78, 22, colours.window_attr, colours.border_attr);
  bright_title(kit, windows.main, main_title);

  use_message_pair(colours);
  show_timed(s, banner_window, 3);

  if (args.empty()) {
    show_timed(s, usage_window, 8);
  } else if (p.print.reprint) {
    if (p.print_service != nullptr) reprint_pages(p, args[0]);
  } else {
    ScreenJob job(p);
    const JobOutcome outcome = run_job({args[0], p.stdin_path, p.page_files, p.early_end}, p.run, p.sample, job);
    if (!show_job_end(p, outcome)) return exit_code(ExitStatus::screen_run_ended);  // ESC: the windows stay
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
