// The program's exit statuses, in batch mode and in the full-screen run alike.
#pragma once

namespace pagetwin {

// With several files in batch mode the highest is the program's.
enum class ExitStatus {
  written = 0,            // batch: page files written for every file
  nothing_written = 1,    // batch: nothing written for a file, as told: it holds no text, or too few formfeeds
  usage = 2,              // the command line is wrong, the terminal cannot be used, or the report cannot be written
  internal_fault = 3,     // a fault the run could not handle
  cannot_read_input = 4,  // batch: an input could not be opened or read
  page_files_failed = 5,  // batch: page files could not be created or were left incomplete
  // The full-screen run: it ran (to its closing box, or until ESC stopped the page
  // writing), or it ended before it took the screen.
  screen_run_ended = 1,
  screen_not_started = 0,
};

// The status as the process returns it.
constexpr int exit_code(ExitStatus status) { return static_cast<int>(status); }

// The status of a run that exit signal `signal` ended.
constexpr int signal_exit_code(int signal) { return 128 + signal; }
// The signal of a status above 128; 0 for any other.
constexpr int exit_signal_of(int code) { return code > 128 ? code - 128 : 0; }

}  // namespace pagetwin
