#include "run/run.h"

#include "pages/analysis.h"
#include "pages/split.h"
#include "platform/dos_path.h"
#include "run/run_screens.h"
#include "screen/keyboard.h"

namespace pagetwin {

namespace {

using namespace run_screens;

constexpr int gutter_widths[] = {12, 12, 16, 0};  // by line-length class 1 to 4

// The verdict window for the analysis results; sets the layout.
const MessageWindow& choose_verdict(Program& p) {
  RunState& run = p.run;
  if (run.formfeed_verdict == too_few_formfeeds) {
    run.layout_mode = 0;
    return few_formfeeds_window;
  }
  if (run.formfeed_verdict == enough_formfeeds) {
    run.layout_mode = 3;
    return formfeeds_window;
  }
  run.blank_line_verdict = has_blank_line_pages(p);
  p.kit.wn_close(run.message_window);
  run.layout_mode = run.blank_line_verdict != 0 ? 1 : 2;
  return run.blank_line_verdict != 0 ? blank_pages_window : no_structure_window;
}

// Shows a window from the current pair and waits for any key under it.
void show_and_wait(Program& p, WindowHandle& slot, const MessageWindow& window, bool drop_typed_ahead) {
  slot = open_screen(p.kit, window, p.colours);
  if (drop_typed_ahead) poll_abort_key(p);  // one key typed ahead is dropped
  wait_key(p);
  p.kit.wn_close(slot);
}

// Samples the opened input, shows the verdict, writes the page files and the advice.
// False when ESC ended page writing: the run then ends at once.
bool analyse_and_split(Program& p) {
  RunState& run = p.run;
  const int longest = load_sample(p);
  run.input_file.close();
  run.line_length_class = classify_line_length(longest);
  run.gutter_width = gutter_widths[run.line_length_class - 1];
  if (run.gutter_width != 0) {
    run.gutter = make_gutter(run.gutter_width);
    run.gutter_copy = run.gutter;
  }
  run.formfeed_verdict = count_formfeeds(p);
  p.kit.wn_close(run.message_window);

  const MessageWindow& verdict = choose_verdict(p);
  show_and_wait(p, run.message_window, verdict, true);
  if (&verdict == &no_structure_window) run.lines_per_page = 58;

  if (run.layout_mode > 0) {
    const int result = split_pages(p);
    if (result == split_escaped) return false;
    if (result == split_failed) return true;  // its message said why; straight to the closing box
  }
  show_and_wait(p, run.progress_window, *advice_windows[run.line_length_class - 1], false);
  return true;
}

void show_message(Program& p, const MessageWindow& window, int seconds) {
  p.run.message_window = open_screen(p.kit, window, p.colours);
  pause_seconds(p, seconds);
  p.kit.wn_close(p.run.message_window);
}

}  // namespace

int run_sequence(Program& p, const std::vector<std::string>& args) {
  WindowKit& kit = p.kit;
  ColourScheme& colours = p.colours;
  RunState& run = p.run;

  kit.wn_init();
  if (kit.display_kind == display_monochrome) colours.background_colour = 0;
  if (args.size() >= 2) kit.set_output_method(0);
  if (!args.empty()) kit.wn_dmode(1);

  colours.window_attr = colours.background_colour * 16 + 0x0F;
  run.status_window = kit.wn_open(window_flags::no_border, 24, 0, 80, 1, colours.window_attr, 0);
  kit.wn_printf(run.status_window, "%s", status_text);
  colours.border_attr = colours.background_colour * 16 + 0x0B;
  run.main_window = kit.wn_open(0, 0, 0, 78, 22, colours.window_attr, colours.border_attr);
  bright_title(kit, run.main_window, main_title);

  colours.border_attr = 0x74;
  colours.window_attr = colours.background_colour | 0x70;
  show_message(p, banner_window, 3);

  if (args.empty()) {
    show_message(p, usage_window, 8);
  } else if (!run.input_file.open(args[0])) {
    show_message(p, cannot_open_window, 5);
  } else {
    run.typed_name = args[0];
    run.input_name = upper_ascii(args[0]);
    if (!analyse_and_split(p)) return 1;  // ESC during page writing: the windows stay
  }

  kit.wn_clr(run.main_window);
  colours.border_attr = colours.background_colour | 0x70;
  colours.window_attr = 0x74;
  show_message(p, closing_window, 2);
  kit.wn_close(run.main_window);
  kit.wn_close(run.status_window);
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
