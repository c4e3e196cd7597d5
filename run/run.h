// The one run of the program from start-up to exit.
#pragma once

#include <string>
#include <vector>

#include "run/program.h"

namespace pagetwin {

// The run sequence; its result is the process exit status.
int run_sequence(Program& p, const std::vector<std::string>& args);

// One whole run on `machine`: the run sequence, with an early end of the program
// (Ctrl-C, a bad window handle, a signal) unwound back here. Returns the exit status.
int run_program(Machine& machine, const std::vector<std::string>& args, const ProgramConfig& config = {});

}  // namespace pagetwin
