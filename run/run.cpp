#include "run/run.h"

#include <cstring>

#include "pages/analysis.h"
#include "pages/split.h"
#include "print/print_flow.h"
#include "run/line_classes.h"
#include "run/run_screens.h"
#include "run/split_failures.h"
#include "run/work_screens.h"
#include "screen/keyboard.h"

namespace pagetwin {

namespace {

using namespace run_screens;

// The verdict window for the layout that the verdicts asked for.
const MessageWindow& verdict_window(Layout layout) {
  switch (layout) {
    case Layout::none: break;
    case Layout::formfeeds: return formfeeds_window;
    case Layout::fixed: return blank_pages_window;
    case Layout::numbered: return no_structure_window;
  }
  return few_formfeeds_window;
}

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

// --print: the page files just written go to the printer, both passes.
void print_pages(Program& p) {
  const RunDecisions& run = p.run;
  PrintRequest request;
  request.odd_file = run.split.odd_name;
  request.even_file = run.split.even_name;
  request.title = run.typed_name;
  request.layout = static_cast<int>(run.layout);
  request.pitch = line_class(run.line_length_class).pitch;
  request.formfeeds = run.layout == Layout::formfeeds || p.page_files.formfeeds;
  request.destination = p.print.destination;
  request.copies = p.print.copies;
  request.paper_path = p.print.paper_path;
  request.settings_file = p.printer_settings;
  print_page_files(p.screen, *p.print_service, request);
}

// Samples the opened input, decides its layout and shows the verdict. False when
// the sample could not be read: its message said so, and `p.run.split` tells why.
bool analyse(Program& p, DosTextReader& input) {
  ScreenContext& s = p.screen;
  RunDecisions& run = p.run;
  const int longest = load_sample_on_screen(s, input, p.sample);
  const int read_error = input.read_error();
  input.close();
  // No verdict on a sample that the file did not give whole.
  if (read_error != 0) {
    run.split = failed_split(SplitFailure::cannot_read_sample, run.typed_name, std::strerror(read_error));
    use_message_pair(s.colours);
    show_split_failure(s, run.split);
    return false;
  }
  decide_line_class(run, longest);
  run.formfeed_verdict = count_formfeeds_on_screen(s, p.sample);
  if (run.formfeed_verdict == FormfeedVerdict::none) run.blank_line_verdict = blank_line_pages_on_screen(s, p.sample);
  decide_layout(run);
  show_and_wait(s, verdict_window(run.layout), true);
  return true;
}

// Writes the page files and shows the pitch advice; false when ESC ended page writing.
bool split_and_advise(Program& p) {
  ScreenContext& s = p.screen;
  RunDecisions& run = p.run;
  if (run.layout != Layout::none) {
    run.split = split_on_screen(s, split_request(run, p.page_files));
    if (run.split.result == SplitResult::escaped) return false;
    if (run.split.result == SplitResult::failed) return true;  // its message said why; straight to the closing box
  }
  // A message like the others: the progress box is closed by now.
  show_and_wait(s, *line_class(run.line_length_class).advice, false);
  if (p.print.print && run.layout != Layout::none && p.print_service != nullptr) print_pages(p);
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

  DosTextReader input;
  if (args.empty()) {
    show_timed(s, usage_window, 8);
  } else if (!input.open(args[0])) {
    show_timed(s, cannot_open_window, 5);
  } else {
    p.run.typed_name = args[0];
    if (analyse(p, input) && !split_and_advise(p)) return 1;  // ESC during page writing: the windows stay
  }

  kit.wn_clr(windows.main);
  // The closing box: the message pair the other way round.
  colours.border_attr = palette::message_text(colours.background_colour);
  colours.window_attr = palette::red_on_grey;
  show_timed(s, closing_window, 2);
  close_window(kit, windows.main);
  close_window(kit, windows.status);
  return kit.wn_exit();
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
