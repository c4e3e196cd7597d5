// The program object: every piece of state of one run lives in these few structs,
// owned here, so that a test can run the whole program many times in one process.
#pragma once

#include <string>
#include <vector>

#include "help/help_state.h"
#include "pages/sample.h"
#include "platform/dos_file.h"
#include "platform/machine.h"
#include "platform/window_kit.h"
#include "screen/menu.h"
#include "screen/screen_table.h"

namespace pagetwin {

// Settings that come from where the program is installed, not from the design's run.
struct ProgramConfig {
  // The program's own data directory, where the help files are looked for when the
  // current directory has none; empty: only the current directory.
  std::string data_dir;
};

struct RunState {
  WindowHandle status_window = nullptr;
  WindowHandle main_window = nullptr;
  WindowHandle message_window = nullptr;
  WindowHandle progress_window = nullptr;

  std::string typed_name;  // the first argument exactly as typed
  std::string input_name;  // its copy with ASCII letters upper-cased
  DosTextReader input_file;

  int line_length_class = 0;  // 0: no sample analysed
  int gutter_width = 0;
  int formfeed_verdict = 0;
  int blank_line_verdict = 0;
  int layout_mode = 0;  // 0: no page files; 1: 66-line pages; 2: numbered pages; 3: formfeed pages
  int lines_per_page = 58;
  std::string gutter;
  std::string gutter_copy;  // the copy the splitter puts in front of odd-page lines
};

struct Program {
  explicit Program(Machine& m, ProgramConfig c = {}) : machine(m), kit(m), config(std::move(c)) {}

  Machine& machine;
  WindowKit kit;
  ProgramConfig config;
  ColourScheme colours;
  RunState run;
  Sample sample;
  MenuState menu;
  HelpState help;
};

}  // namespace pagetwin
