// The one run of the program from start-up to exit.
#pragma once

#include <string>
#include <vector>

#include "run/program.h"

namespace pagetwin {

// What the run does with an input it has opened, in two steps that batch mode shares.
// The first samples the input, decides its layout and shows the verdict; the second
// writes the page files and shows the pitch advice. Every decision and the split's
// outcome are left in `p.run`. False from the first when the sample could not be
// read (its message said so, and `p.run.split` tells why: there is nothing to
// split); false from the second when ESC ended page writing.
bool analyse(Program& p, DosTextReader& input);
bool split_and_advise(Program& p, DosTextReader& input);

// Whether the name the user gave is standard input: "-", or one of the names the
// system gives it.
inline bool names_standard_input(const std::string& typed) {
  return typed == "-" || typed == "/dev/stdin" || typed == "/dev/fd/0" || typed == "/proc/self/fd/0";
}

// Opens the input the user named ("-": standard input) and notes its names in
// `p.run`; false, with the system's `reason`, when it cannot be opened.
bool open_input(Program& p, DosTextReader& input, const std::string& typed, std::string* reason);

// The run sequence; its result is the process exit status.
int run_sequence(Program& p, const std::vector<std::string>& args);

// One whole run on `machine`: the run sequence, with an early end of the program
// (Ctrl-C, a bad window handle, a signal) unwound back here. Returns the exit status.
int run_program(Machine& machine, const std::vector<std::string>& args, const ProgramConfig& config = {});

}  // namespace pagetwin
