// Start-up: the options, then either batch mode or the terminal and one run.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/signal_trap.h"
#include "platform/standard_descriptors.h"
#include "platform/terminal_machine.h"
#include "print/printer_settings.h"
#include "run/batch.h"
#include "run/decisions.h"
#include "run/exit_status.h"
#include "run/options.h"
#include "run/run.h"
#include "run/standard_output.h"

#ifdef PAGETWIN_WITH_CUPS
#include "print/cups_print_service.h"
#endif
#include "print/sheet_module.h"

namespace {

// The program's data directory: share/pagetwin beside an installed program's bin/,
// or, for a program run from the build tree, share/pagetwin beside the program
// itself, where the build puts the help files (data/CMakeLists.txt). No path of the
// build tree is compiled in, so none ends up in an installed program or a package.
std::string find_data_dir() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  for (const fs::path& dir :
       {exe.parent_path().parent_path() / PAGETWIN_INSTALL_DATA_SUBDIR, exe.parent_path() / "share" / "pagetwin"})
    if (fs::is_directory(dir, ec)) return dir.string();
  return {};
}

#ifdef PAGETWIN_WITH_SHEETS
// Where the sheet renderer's module is looked for: beside the program (its build
// directory), then in the library directory of the prefix it was installed to
// (found from the program, as the help files are, so that a package installed
// under another prefix than the build's finds it too).
std::vector<std::string> sheet_module_paths() {
  namespace fs = std::filesystem;
  std::vector<std::string> paths;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return paths;
  paths.push_back((exe.parent_path() / "pagetwin-sheets.so").string());
  paths.push_back((exe.parent_path().parent_path() / PAGETWIN_SHEET_MODULE_SUBDIR / "pagetwin-sheets.so").string());
  return paths;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (!pagetwin::keep_standard_descriptors()) return 2;
  // A reader that has gone away makes a write fail, told and given a status, instead
  // of ending the program.
  std::signal(SIGPIPE, SIG_IGN);
  pagetwin::Options options;
  std::string error;
  if (!pagetwin::parse_options(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    std::fprintf(stderr, "pagetwin: %s\n%s", error.c_str(), pagetwin::usage_text);
    return pagetwin::exit_code(pagetwin::ExitStatus::usage);
  }
  if (!options.print.note.empty()) std::fprintf(stderr, "pagetwin: %s\n", options.print.note.c_str());
  if (options.help) {
    std::fputs(pagetwin::help_text, stdout);
    return pagetwin::flush_standard_output() ? pagetwin::exit_code(pagetwin::ExitStatus::written)
                                             : pagetwin::exit_code(pagetwin::ExitStatus::usage);
  }
  if (options.version) {
    std::printf("pagetwin %s\n", PAGETWIN_VERSION);
    return pagetwin::flush_standard_output() ? pagetwin::exit_code(pagetwin::ExitStatus::written)
                                             : pagetwin::exit_code(pagetwin::ExitStatus::usage);
  }

#ifdef PAGETWIN_WITH_SHEETS
  const pagetwin::ModulePainter painter(sheet_module_paths());
  options.print.painter = &painter;
#endif
  if (const std::string problem = pagetwin::sheet_options_problem(options.print); !problem.empty()) {
    std::fprintf(stderr, "pagetwin: %s\n%s", problem.c_str(), pagetwin::usage_text);
    return pagetwin::exit_code(pagetwin::ExitStatus::usage);
  }

  // A file-size limit must surface as a write error, not end the program.
  std::signal(SIGXFSZ, SIG_IGN);

  pagetwin::ProgramConfig config{find_data_dir(), options.page_files};
  config.print = options.print;
  config.printer_settings = pagetwin::settings_file_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  std::string recovery;
  config.recovery_line = &recovery;
  pagetwin::EarlyEnd early_end;
  config.early_end = &early_end;
#ifdef PAGETWIN_WITH_CUPS
  pagetwin::CupsPrintService cups;
  config.print_service = &cups;
#else
  if (options.print.print) {
    std::fprintf(stderr, "pagetwin: --print: this pagetwin was built without CUPS\n%s", pagetwin::usage_text);
    return pagetwin::exit_code(pagetwin::ExitStatus::usage);
  }
#endif
  if (options.batch) {
    // The signals that end a full-screen run between pages end batch mode there too.
    pagetwin::SignalTrap trap;
    const bool trapped = trap.install();
    try {
      return pagetwin::run_batch(options, stdout, stderr, nullptr, trapped ? &trap : nullptr);
    } catch (const std::exception& fault) {
      std::fprintf(stderr, "pagetwin: stopped: %s\n", fault.what());
      return pagetwin::exit_code(pagetwin::ExitStatus::internal_fault);
    }
  }

  // Several files, or one and the repaint argument; any other word is a mistake.
  pagetwin::ScreenOperands operands;
  if (!pagetwin::screen_operands(options.operands, options.print.reprint, options.page_files.output_dir, &operands,
                                 &error)) {
    std::fprintf(stderr, "pagetwin: %s\n%s", error.c_str(), pagetwin::usage_text);
    return pagetwin::exit_code(pagetwin::ExitStatus::usage);
  }
  std::vector<pagetwin::ClosingLine> closing_lines;
  config.closing_lines = &closing_lines;

  // The text comes on standard input: it is kept on a descriptor of its own, and the
  // keys come from the terminal, as a pager takes them.
  if (std::any_of(operands.files.begin(), operands.files.end(), pagetwin::names_standard_input) &&
      !isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    const int text = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (text >= 0 && tty >= 0 && dup2(tty, STDIN_FILENO) == STDIN_FILENO)
      config.stdin_path = "/dev/fd/" + std::to_string(text);
    if (tty >= 0) close(tty);
  }

  std::string refusal;
  auto terminal = pagetwin::TerminalMachine::open(&refusal);
  if (!terminal) {
    // Without a terminal at all, the run that needs none is the likely wish.
    const bool no_terminal = !isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO);
    std::fprintf(stderr, "pagetwin: %s%s\n", refusal.c_str(), no_terminal ? " (or use --batch)" : "");
    return pagetwin::exit_code(pagetwin::ExitStatus::usage);
  }
  try {
    const int status = pagetwin::run_program(*terminal, options.operands, config);
    terminal->close();
    // An exit signal gave the user's screen back: what the page files kept goes below
    // it. After ESC the windows stay as they were, the page being written in view,
    // unless the files could not be cut back to whole pages.
    // One that ended it at a window, with no page file open, says so in one line: a
    // terminal that went away leaves no other word of why the run stopped.
    if (const int signal = pagetwin::exit_signal_of(status); early_end.ended && signal != 0)
      std::fprintf(stderr, "pagetwin: ended by signal %d (%s); %s\n", signal, strsignal(signal),
                   pagetwin::kept_words(early_end.kept).c_str());
    else if (signal != 0)
      std::fprintf(stderr, "pagetwin: ended by signal %d (%s); no page file was open\n", signal, strsignal(signal));
    else if (early_end.ended && early_end.kept.cut_error != 0)
      std::fprintf(stderr, "pagetwin: page writing was stopped; %s\n", pagetwin::kept_words(early_end.kept).c_str());
    // The page files, named once the screen is given back; why an input got none.
    for (const pagetwin::ClosingLine& line : closing_lines)
      if (line.error || !options.quiet) std::fprintf(line.error ? stderr : stdout, "pagetwin: %s\n", line.text.c_str());
    // On the terminal once the screen is given back, so that it can be copied.
    if (!recovery.empty()) std::printf("pagetwin: to print what is missing: %s\n", recovery.c_str());
    return status;
  } catch (const std::exception& fault) {
    // Memory ran out, or another fault the run could not handle: the run has unwound
    // (its files are flushed and closed), the terminal is given back, and the user
    // is told why, as for a bad window handle.
    terminal->close();
    std::fprintf(stderr, "pagetwin: stopped: %s\n", fault.what());
    return pagetwin::exit_code(pagetwin::ExitStatus::internal_fault);
  }
}
