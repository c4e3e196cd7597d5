// Start-up: the command-line conveniences, the terminal, and one run.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/terminal_machine.h"
#include "run/run.h"
#include "run/standard_output.h"

namespace {

const char* const usage_text =
    "Usage: pagetwin FILE [any]\n"
    "Prepares a text file for printing on both sides of the paper: the odd pages go\n"
    "to FILE.1ST (behind a binding gutter), the even pages to FILE.2ND, both beside\n"
    "FILE with its base name in capitals. Existing page files are appended to.\n"
    "A second argument repaints the whole screen on every change.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 1 after a run, 0 after Ctrl-C, 2 when the terminal cannot be used,\n"
    "3 after an internal fault (a bad window handle, or memory running out).\n";

// The program's data directory: share/pagetwin beside an installed program's bin/,
// or the build tree's copy for a program run from the build.
std::string find_data_dir() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path installed = exe.parent_path().parent_path() / PAGETWIN_INSTALL_DATA_SUBDIR;
    if (fs::is_directory(installed, ec)) return installed.string();
  }
  if (fs::is_directory(PAGETWIN_BUILD_DATA_DIR, ec)) return PAGETWIN_BUILD_DATA_DIR;
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--help") {
    std::fputs(usage_text, stdout);
    return pagetwin::flush_standard_output() ? 0 : 2;
  }
  if (!args.empty() && args[0] == "--version") {
    std::printf("pagetwin %s\n", PAGETWIN_VERSION);
    return pagetwin::flush_standard_output() ? 0 : 2;
  }

  // A file-size limit must surface as a write error, not end the program.
  std::signal(SIGXFSZ, SIG_IGN);

  std::string refusal;
  auto terminal = pagetwin::TerminalMachine::open(&refusal);
  if (!terminal) {
    std::fprintf(stderr, "pagetwin: %s\n", refusal.c_str());
    return 2;
  }
  try {
    const int status = pagetwin::run_program(*terminal, args, pagetwin::ProgramConfig{find_data_dir()});
    terminal->close();
    return status;
  } catch (const std::exception& fault) {
    // Memory ran out, or another fault the run could not handle: the run has unwound
    // (its files are flushed and closed), the terminal is given back, and the user
    // is told why, as for a bad window handle.
    terminal->close();
    std::fprintf(stderr, "pagetwin: stopped: %s\n", fault.what());
    return 3;
  }
}
