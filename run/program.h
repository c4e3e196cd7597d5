// The program object: every piece of state of one run lives in these few parts,
// owned here, so that a test can run the whole program many times in one process.
#pragma once

#include <string>

#include "help/help_menu.h"
#include "help/help_state.h"
#include "pages/analysis.h"
#include "pages/sample.h"
#include "pages/split.h"
#include "screen/screen_context.h"

namespace pagetwin {

// Settings that come from where the program is installed, not from the run.
struct ProgramConfig {
  // The program's own data directory, where the help files are looked for when the
  // current directory has none; empty: only the current directory.
  std::string data_dir;
};

// What the run decided about its input, step by step.
struct RunDecisions {
  std::string typed_name;     // the first argument exactly as typed
  int line_length_class = 0;  // 1 to 4; 0: no sample analysed
  int gutter_width = 0;
  FormfeedVerdict formfeed_verdict = FormfeedVerdict::none;
  bool blank_line_verdict = false;
  Layout layout = Layout::none;
  int lines_per_page = 58;
  std::string gutter;  // what the splitter puts in front of odd-page lines
};

struct Program {
  explicit Program(Machine& m, const ProgramConfig& config = {}) : screen(m) {
    help.data_dir = config.data_dir;
    screen.help = [this] { help_menu(screen, help); };
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  ScreenContext screen;
  RunDecisions run;
  Sample sample;
  HelpState help;
};

}  // namespace pagetwin
