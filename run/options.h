// The command line: options anywhere among the operands (getopt_long; `--` ends
// them). Without options the operands are the plain command line, "FILE [any]".
#pragma once

#include <string>
#include <vector>

#include "run/program.h"

namespace pagetwin {

struct Options {
  bool batch = false;  // no screen: every operand is a file to split
  bool quiet = false;  // with batch: only errors are printed
  bool help = false;
  bool version = false;
  PageFileOptions page_files;
  PrintOptions print;                 // --print, --paper-path, --copies
  std::vector<std::string> operands;  // the words that are not options, in their order
  // Not an option: what an operand of "-" reads, standard input or where main kept it.
  std::string stdin_path = "/dev/stdin";
};

// Reads the arguments after the program's name. False, with a one-line `error`,
// for an option that is not known or lacks its value, --batch without a file, or
// --batch with --print.
bool parse_options(const std::vector<std::string>& args, Options* options, std::string* error);

// The synopsis printed after a usage error, and the whole text of --help.
extern const char* const usage_text;
extern const char* const help_text;

}  // namespace pagetwin
