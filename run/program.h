// The program object: every piece of state of one run lives in these few parts,
// owned here, so that a test can run the whole program many times in one process.
#pragma once

#include <string>
#include <vector>

#include "help/help_menu.h"
#include "help/help_state.h"
#include "pages/sample.h"
#include "print/print_options.h"
#include "print/print_service.h"
#include "run/decisions.h"
#include "screen/screen_context.h"

namespace pagetwin {

// A line for the terminal once the screen is given back: a page file that this run
// wrote to, or why an input got none (`error`: for standard error).
struct ClosingLine {
  bool error = false;
  std::string text;
  bool operator==(const ClosingLine&) const = default;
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
  // Where a print leaves the command that prints a missing pass; null: nowhere.
  std::string* recovery_line = nullptr;
  // Where a split that Esc or an exit signal ends early tells what the page files
  // kept, for main to say once the screen is given back; null: nowhere.
  EarlyEnd* early_end = nullptr;
  // Where the run leaves its closing lines, for main to print; null: nowhere.
  std::vector<ClosingLine>* closing_lines = nullptr;
  // What an input named "-" opens: standard input, or where main kept it when the
  // terminal took its place.
  std::string stdin_path = "/dev/stdin";
};

struct Program {
  explicit Program(Machine& m, const ProgramConfig& config = {})
      : screen(m),
        page_files(config.page_files),
        print(config.print),
        print_service(config.print_service),
        printer_settings(config.printer_settings),
        recovery_line(config.recovery_line),
        early_end(config.early_end),
        closing_lines(config.closing_lines),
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
  std::string* recovery_line;
  EarlyEnd* early_end;
  std::vector<ClosingLine>* closing_lines;
  std::string stdin_path;
  RunDecisions run;
  Sample sample;
  HelpState help;
};

}  // namespace pagetwin
