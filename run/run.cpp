#include "run/run.h"

namespace pagetwin {

int run_sequence(Program&, const std::vector<std::string>&) { return 1; }

int run_program(Machine& machine, const std::vector<std::string>& args, const ProgramConfig& config) {
  try {
    Program program(machine, config);
    return run_sequence(program, args);
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
}

}  // namespace pagetwin
