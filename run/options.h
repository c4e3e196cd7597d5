// The command line: options anywhere among the operands (getopt_long; `--` ends
// them). Without options the operands are the plain command line, "FILE [any]", or
// several files and then no repaint argument: "FILE FILE...".
#pragma once

#include <string>
#include <vector>

#include "run/program.h"

namespace pagetwin {

struct Options {
  bool batch = false;  // no screen: every operand is a file to split
  bool quiet = false;  // only errors are printed: no batch report, no closing lines naming the page files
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

// The full-screen run's operands: the inputs, one after another, and whether the
// whole screen is repainted on every change.
struct ScreenOperands {
  std::vector<std::string> files;
  bool repaint = false;
};

// Sorts the full-screen run's operands. The first is an input; a later one is an
// input when it names a file that is there ("-" counts as one), or with --reprint
// when its page files are; a second one that names none is the repaint argument.
// False, with a one-line `error`, for any other operand that names no file, and for
// standard input named twice.
// `output_dir` is where the page files are (--output-dir).
bool screen_operands(const std::vector<std::string>& operands, bool reprint, const std::string& output_dir,
                     ScreenOperands* sorted, std::string* error);

// The synopsis printed after a usage error, and the whole text of --help.
extern const char* const usage_text;
extern const char* const help_text;

}  // namespace pagetwin
