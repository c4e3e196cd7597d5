#include "run/options.h"

#include "print/print_options.h"

#include <getopt.h>

#include <array>
#include <string_view>

namespace pagetwin {

const char* const usage_text =
    "Usage: pagetwin [OPTION]... FILE [any]\n"
    "       pagetwin --batch [OPTION]... FILE...\n"
    "Try 'pagetwin --help' for more.\n";

const char* const help_text =
    "Usage: pagetwin [OPTION]... FILE [any]\n"
    "       pagetwin --batch [OPTION]... FILE...\n"
    "Prepares a text file for printing on both sides of the paper: the odd pages go\n"
    "to FILE.1ST (behind a binding gutter), the even pages to FILE.2ND, both beside\n"
    "FILE with its base name in capitals. Existing page files are appended to.\n"
    "A second argument repaints the whole screen on every change.\n"
    "Options stand before the file names; -- ends them.\n"
    "\n"
    "  -b, --batch           no screen and no waiting: each FILE is split as the\n"
    "                        full-screen run splits it, and a few lines about it go\n"
    "                        to standard output, errors to standard error\n"
    "  -q, --quiet           with --batch, print only the errors\n"
    "  -o, --output-dir=DIR  write the page files into DIR instead of beside FILE\n"
    "      --replace         empty existing page files first instead of appending\n"
    "      --print[=DEST]    then print this run's pages through CUPS, on DEST\n"
    "                        (a queue, or a printer's ipp:// or ipps:// address) or\n"
    "                        the default printer: the fronts, then, once you have\n"
    "                        turned the stack, the backs (not with --batch)\n"
    "      --reprint[=DEST]  print FILE's page files again without splitting\n"
    "                        (FILE itself is not read; not with --batch)\n"
    "      --sheets=RANGE    with --reprint: only sheets N, N-M or N- (sheet i has\n"
    "                        page 2i-1 on its front and page 2i on its back)\n"
    "      --side=SIDE       with --reprint: fronts, backs or both (the default)\n"
    "      --paper-path=duplex|TRAY,OUTPUT[,TURN]\n"
    "                        the printer for this run instead of the one kept:\n"
    "                        duplex (it prints both sides itself), or TRAY\n"
    "                        tray-down or tray-up (the side of the tray's sheet it\n"
    "                        prints), OUTPUT output-down or output-up (how sheets\n"
    "                        land), TURN upright or turned\n"
    "      --copies=N        print N collated copies (1 to 999)\n"
    "      --formfeeds       end every 66-line or numbered page with a formfeed\n"
    "      --help            show this text and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "Exit status: 1 after a run, 0 after Ctrl-C, 2 when the terminal cannot be used\n"
    "or the command line is wrong, 3 after an internal fault (a bad window handle,\n"
    "or memory running out).\n"
    "With --batch: 0 page files written for every FILE; 1 a FILE has too few\n"
    "formfeeds, so nothing was written for it; 2 wrong usage; 3 an internal fault;\n"
    "4 a FILE could not be opened or read; 5 page files could not be created or\n"
    "were left incomplete. With several files the highest status is given.\n";

namespace {

// Long-only options get values above any character.
enum : int { opt_replace = 256, opt_formfeeds, opt_help, opt_version };

constexpr option own_options[] = {
    {"batch", no_argument, nullptr, 'b'},
    {"quiet", no_argument, nullptr, 'q'},
    {"output-dir", required_argument, nullptr, 'o'},
    {"replace", no_argument, nullptr, opt_replace},
    {"formfeeds", no_argument, nullptr, opt_formfeeds},
    {"help", no_argument, nullptr, opt_help},
    {"version", no_argument, nullptr, opt_version},
};
// The program's own options, then printing's, then the end entry.
constexpr auto long_options = [] {
  std::array<option, std::size(own_options) + print_long_options.size() + 1> table{};
  size_t i = 0;
  for (const option& o : own_options) table[i++] = o;
  for (const option& o : print_long_options) table[i++] = o;
  table[i] = option{nullptr, 0, nullptr, 0};
  return table;
}();
// "+": the first operand ends the options, so "FILE any" keeps its meaning whatever
// the second word is; ":": a missing value is told apart from an unknown option.
constexpr const char* short_options = "+:bqo:";

// The option as the user typed it, without a value given with '='.
std::string typed_option(std::string_view arg, int short_option) {
  if (arg.starts_with("--")) return std::string(arg.substr(0, arg.find('=')));
  return std::string("-") + static_cast<char>(short_option);
}

}  // namespace

bool parse_options(const std::vector<std::string>& args, Options* options, std::string* error) {
  *options = Options{};
  std::vector<std::string> words{"pagetwin"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  // getopt keeps its place in globals of the C library: start it afresh, silent.
  optind = 0;
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv.data(), short_options, long_options.data(), nullptr)) != -1;) {
    const std::string_view arg = argv[optind - 1] != nullptr ? argv[optind - 1] : "";
    switch (c) {
      case 'b': options->batch = true; break;
      case 'q': options->quiet = true; break;
      case 'o':
        if (*optarg == '\0') {
          *error = "option " + typed_option(arg, 'o') + " needs a directory";
          return false;
        }
        options->page_files.output_dir = optarg;
        break;
      case opt_replace: options->page_files.replace = true; break;
      case opt_formfeeds: options->page_files.formfeeds = true; break;
      case opt_help: options->help = true; break;
      case opt_version: options->version = true; break;
      case ':':
        *error = "option " + typed_option(arg, optopt) +
                 (optopt == 'o' ? " needs a directory" : " needs a value");
        return false;
      default:
        if (const OptionTaken taken = take_print_option(c, optarg, options->print, error);
            taken != OptionTaken::other) {
          if (taken == OptionTaken::bad) return false;
          break;
        }
        // An option that takes no value was given one, or no such option exists.
        if (arg.starts_with("--") && optopt != 0 && arg.find('=') != std::string_view::npos)
          *error = "option " + typed_option(arg, optopt) + " takes no value";
        else
          *error = "unknown option " + typed_option(arg, optopt);
        return false;
    }
  }
  options->operands.assign(words.begin() + optind, words.end());
  if (const std::string problem = print_options_problem(options->print); !problem.empty()) {
    *error = problem;
    return false;
  }
  if (options->batch && options->print.print) {
    *error = std::string(options->print.reprint ? "--reprint" : "--print") +
             " cannot go with --batch: turning the stack between the passes needs someone at the screen";
    return false;
  }
  if (options->print.reprint && options->operands.size() != 1 && !options->help && !options->version) {
    *error = "--reprint needs the name of one file whose page files it prints";
    return false;
  }
  if (options->batch && options->operands.empty() && !options->help && !options->version) {
    *error = "--batch needs the names of the files to split";
    return false;
  }
  return true;
}

}  // namespace pagetwin
