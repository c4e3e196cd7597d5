// The program object: every piece of state of one run lives in these few parts,
// owned here, so that a test can run the whole program many times in one process.
#pragma once

#include <optional>
#include <string>

#include "help/help_menu.h"
#include "help/help_state.h"
#include "pages/analysis.h"
#include "pages/sample.h"
#include "pages/split.h"
#include "print/print_options.h"
#include "print/print_service.h"
#include "screen/screen_context.h"

namespace pagetwin {

// What the options ask of the page files, in both modes.
struct PageFileOptions {
  std::string output_dir;  // where the page files go; empty: beside the input
  bool replace = false;    // existing page files are emptied first instead of appended to
  bool formfeeds = false;  // each page of layouts 1 and 2 ends with a formfeed
  // --layout: the layout chosen in place of the sample's verdict; empty: auto.
  std::optional<Layout> layout{};
  // --name: what the page files of standard input or a pipe are named after.
  std::string name = "STDIN";
};

// Settings that stay the same for the whole program: where it is installed, and
// what the options ask of the page files.
struct ProgramConfig {
  // The program's own data directory, where the help files are looked for when the
  // current directory has none; empty: only the current directory.
  std::string data_dir;
  PageFileOptions page_files{};
  // --print and its options; the print server, when the program has one (null
  // otherwise); the file that keeps each printer's paper path.
  PrintOptions print{};
  PrintService* print_service = nullptr;
  std::string printer_settings{};
  // What an input named "-" opens: standard input, or where main kept it when the
  // terminal took its place.
  std::string stdin_path = "/dev/stdin";
};

// What the run decided about its input, step by step.
struct RunDecisions {
  std::string typed_name;     // the input as opened: the first argument as typed, "-" as standard input's path
  std::string page_name;      // what the page files are named after: typed_name, or --name for a pipe or "-"
  int line_length_class = 0;  // 1 to 4; 0: no sample analysed
  int gutter_width = 0;
  FormfeedVerdict formfeed_verdict = FormfeedVerdict::none;
  bool blank_line_verdict = false;
  Layout layout = Layout::none;
  bool layout_chosen = false;  // by --layout, not by the verdict
  int lines_per_page = 58;
  std::string gutter;  // what the splitter puts in front of odd-page lines
  SplitOutcome split;  // how the page writing went, when the layout asked for it
  PitchAdvice advice;  // the pitch advised after the split, and what it rests on
};

struct Program {
  explicit Program(Machine& m, const ProgramConfig& config = {})
      : screen(m),
        page_files(config.page_files),
        print(config.print),
        print_service(config.print_service),
        printer_settings(config.printer_settings),
        stdin_path(config.stdin_path) {
    help.data_dir = config.data_dir;
    screen.help = [this] { help_menu(screen, help); };
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  ScreenContext screen;
  PageFileOptions page_files;
  PrintOptions print;
  PrintService* print_service;
  std::string printer_settings;
  std::string stdin_path;
  RunDecisions run;
  Sample sample;
  HelpState help;
};

}  // namespace pagetwin
