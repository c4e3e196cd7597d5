/*
 * Turns the command line into an Options value and, for the full-screen run, sorts the operands
 * into inputs and a repaint flag. parse_options lets getopt_long walk one table made of this
 * program's options and printing's, handles its own codes in a switch and offers the rest to
 * take_print_option. Checks that involve several options wait until all words are read, so the
 * order of the options does not matter to them. screen_operands is a later, separate step, and the
 * only one here that asks the file system. Both functions clear their result first and report a
 * failure as false with a message that has no program name or newline, as main adds them.
 */
#include "run/options.h"

#include "pages/page_names.h"
#include "print/print_options.h"

#include <getopt.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace pagetwin {

const char* const usage_text =
    "Usage: pagetwin [OPTION]... FILE [any]\n"
    "       pagetwin [OPTION]... FILE FILE...\n"
    "       pagetwin --batch [OPTION]... FILE...\n"
    "Try 'pagetwin --help' for more.\n";

// Written by hand: nothing ties this text to the option tables, so a new option, layout name or
// exit status has to be added here as well.
const char* const help_text =
    "Usage: pagetwin [OPTION]... FILE [any]\n"
    "       pagetwin [OPTION]... FILE FILE...\n"
    "       pagetwin --batch [OPTION]... FILE...\n"
    "Prepares a text file for printing on both sides of the paper: the odd pages go\n"
    "to FILE.1ST (behind a binding gutter), the even pages to FILE.2ND, both beside\n"
    "FILE with its base name in capitals. Existing page files are appended to, and\n"
    "appending keeps the pairs: when FILE.1ST holds one page more than FILE.2ND,\n"
    "FILE.2ND first gets a blank page; a short last 66-line page is completed; page\n"
    "files that do not pair are refused (status 5). What would keep the page files\n"
    "from being written, or with --print a missing printer, is told before anything\n"
    "is asked or written.\n"
    "Several FILEs are split one after another, and with --print go to the printer\n"
    "in one stack, each starting on a sheet of its own. A second argument that\n"
    "names no file repaints the whole screen on every change. Options may stand\n"
    "anywhere before --, which ends them.\n"
    "A FILE of - reads standard input (man ls | col -b | pagetwin -), as a pipe the\n"
    "shell names (/dev/stdin, <(...)) is read; their page files are named after\n"
    "--name (STDIN.1ST and STDIN.2ND by default).\n"
    "\n"
    "  -b, --batch           no screen and no waiting: each FILE is split as the\n"
    "                        full-screen run splits it, and a few lines about it go\n"
    "                        to standard output, errors to standard error\n"
    "  -q, --quiet           print only the errors: with --batch, no report; else\n"
    "                        no line naming the page files after the run\n"
    "  -o, --output-dir=DIR  write the page files into DIR instead of beside FILE\n"
    "      --replace         empty existing page files first instead of appending\n"
    "      --print[=DEST]    then print this run's pages through CUPS, on DEST\n"
    "                        (a queue, or a printer's ipp:// or ipps:// address) or\n"
    "                        the default printer: the fronts, then, once you have\n"
    "                        turned the stack, the backs (not with --batch)\n"
    "      --reprint[=DEST]  print FILE's page files again without splitting, or\n"
    "                        several FILEs' in one stack\n"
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
    "      --send=HOW        what the printer gets: auto (drawn sheets as PDF or\n"
    "                        raster where it takes them, else text), pdf, raster,\n"
    "                        or text (the CUPS text filter, as before)\n"
    "      --paper=NAME      the paper to draw on and ask for: letter, a4, legal...\n"
    "      --font=PATTERN    the monospaced face to draw in (a fontconfig pattern)\n"
    "      --pdf             also write the drawn sheets as NAME.1ST.pdf and\n"
    "                        NAME.2ND.pdf beside the page files\n"
    "      --formfeeds       end every 66-line or numbered page with a formfeed\n"
    "      --name=NAME       name the page files of standard input or a pipe\n"
    "                        NAME.1ST and NAME.2ND (default STDIN), in the current\n"
    "                        directory or --output-dir\n"
    "      --layout=LAYOUT   the page layout, in place of the one the sample\n"
    "                        suggests: auto (the default), fixed (66-line pages),\n"
    "                        numbered (58 lines and a page number; a formfeed\n"
    "                        ends its page) or formfeeds (the file's own)\n"
    "  -h, --help            show this text and exit\n"
    "  -V, --version         show the version and exit\n"
    "\n"
    "Exit status: 1 after a run, 0 after Ctrl-C, 2 when the terminal cannot be used\n"
    "or the command line is wrong, 3 after an internal fault (a bad window handle,\n"
    "or memory running out).\n"
    "With --batch: 0 page files written for every FILE; 1 nothing written for a\n"
    "FILE, as told (no text, or too few formfeeds: --layout=numbered splits it);\n"
    "2 wrong usage, or the report could not be written; 3 an internal fault; 4 a\n"
    "FILE could not be opened or read; 5 page files could not be created, were left\n"
    "incomplete or do not pair; 128+n ended by signal n. With several files the\n"
    "highest status is given.\n";

namespace {

// Long-only options get values above any character.
enum : int { opt_replace = 256, opt_formfeeds, opt_layout, opt_name };

// An entry with a letter gives the same code as its short form, so both reach one case in
// parse_options. A new letter must also go into short_options, and a new code needs a case of its
// own, or it falls through to take_print_option and the error messages.
constexpr option own_options[] = {
    {"batch", no_argument, nullptr, 'b'},
    {"quiet", no_argument, nullptr, 'q'},
    {"output-dir", required_argument, nullptr, 'o'},
    {"replace", no_argument, nullptr, opt_replace},
    {"formfeeds", no_argument, nullptr, opt_formfeeds},
    {"layout", required_argument, nullptr, opt_layout},
    {"name", required_argument, nullptr, opt_name},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
};
// The program's own options, then printing's, then the end entry.
constexpr auto long_options = [] {
  // One entry more than the two tables together: getopt_long is given no length and stops at the
  // entry whose name is null.
  std::array<option, std::size(own_options) + print_long_options.size() + 1> table{};
  size_t i = 0;
  for (const option& o : own_options) table[i++] = o;
  for (const option& o : print_long_options) table[i++] = o;
  table[i] = option{nullptr, 0, nullptr, 0};
  return table;
}();
// "-": operands come back in their place among the options (code 1), so options
// stand anywhere before "--" whatever POSIXLY_CORRECT says, and the operands keep
// their order; ":": a missing value is told apart from an unknown option.
constexpr const char* short_options = "-:bqo:hV";

// The option as the user typed it, without a value given with '='.
std::string typed_option(std::string_view arg, int short_option) {
  // Without a '=' the find gives npos and the whole word is kept: "--layout=fixed" becomes
  // "--layout", and "--layout" stays as it is.
  if (arg.starts_with("--")) return std::string(arg.substr(0, arg.find('=')));
  return std::string("-") + static_cast<char>(short_option);
}

// The layouts --layout names; auto leaves the choice to the sample.
struct LayoutName {
  std::string_view name;
  std::optional<Layout> layout;
};
// The names are compared exactly, without abbreviations or capitals. The error message in
// parse_options lists them by hand and has to follow a change here.
constexpr LayoutName layout_names[] = {
    {"auto", std::nullopt},
    {"fixed", Layout::fixed},
    {"numbered", Layout::numbered},
    {"formfeeds", Layout::formfeeds},
};

// The long options that `typed` (--NAME, without a value) stands for: the one named
// in full, or every one it begins; getopt_long has already found more than one.
std::string choices_of(std::string_view typed) {
  // The caller makes sure that `typed` begins with "--"; substr would throw on a word shorter than
  // two characters.
  const std::string_view name = typed.substr(2);
  std::string choices;
  for (const option& o : long_options) {
    // The end entry has a null name, which must be sorted out before a string_view is made from
    // it.
    if (o.name == nullptr || !std::string_view(o.name).starts_with(name)) continue;
    // The comma is more than punctuation: parse_options looks for one in the result to tell an
    // ambiguous word from an unknown one. "--rep" gives "--replace, --reprint", while a word that
    // begins no option gives an empty string.
    if (!choices.empty()) choices += ", ";
    choices += std::string("--") + o.name;
  }
  return choices;
}

}  // namespace

// Options are stored as they are met, so after false `options` holds whatever came before the
// mistake and is not to be used. When several things are wrong, only the first one found is told.
bool parse_options(const std::vector<std::string>& args, Options* options, std::string* error) {
  *options = Options{};
  // getopt takes the first word for the program's name and starts at the second, so one is put in
  // front of the arguments.
  std::vector<std::string> words{"pagetwin"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv, and later optarg, point into the strings of `words`. That vector must not grow or change
  // until parsing is over, or the pointers dangle.
  for (std::string& word : words) argv.push_back(word.data());
  // The closing null is there as in main's own argv, but argc does not count it.
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  // getopt keeps its place in globals of the C library: start it afresh, silent.
  optind = 0;
  opterr = 0;
  bool print_given = false;  // --print and --reprint, as they came, before --reprint makes a print
  bool reprint_given = false;
  for (int c, index = -1; (c = getopt_long(argc, argv.data(), short_options, long_options.data(), &index)) != -1;
       index = -1) {
    // For an option whose value stands in a word of its own, this is the value and not the option.
    // With `--output-dir ''` it is empty, so typed_option falls back on the letter and the message
    // says "-o".
    const std::string_view arg = argv[optind - 1] != nullptr ? argv[optind - 1] : "";
    if (c == print_option_code) print_given = true;
    if (c == reprint_option_code) reprint_given = true;
    switch (c) {
      case 1: options->operands.emplace_back(optarg); break;
      case 'b': options->batch = true; break;
      case 'q': options->quiet = true; break;
      case 'o':
        // getopt makes sure only that a value is there, not that it has any characters:
        // `--output-dir=` and `-o ''` both arrive here with an empty one.
        if (*optarg == '\0') {
          *error = "option " + typed_option(arg, 'o') + " needs a directory";
          return false;
        }
        options->page_files.output_dir = optarg;
        break;
      case opt_replace: options->page_files.replace = true; break;
      case opt_formfeeds: options->page_files.formfeeds = true; break;
      case opt_layout: {
        const auto* named = std::find_if(std::begin(layout_names), std::end(layout_names),
                                         [](const LayoutName& n) { return n.name == optarg; });
        if (named == std::end(layout_names)) {
          *error = "--layout=" + std::string(optarg) + ": expected auto, fixed, numbered or formfeeds";
          return false;
        }
        // The last --layout wins, and auto takes back an earlier choice: after `--layout=fixed
        // --layout=auto` the sample decides again.
        options->page_files.layout = named->layout;
        break;
      }
      case opt_name: {
        const std::string_view name = optarg;
        // The name becomes the start of a file name (NAME.1ST), so a slash, or a word that stands
        // for a directory, would lead elsewhere than the directory chosen for the page files.
        if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..") {
          *error = "--name=" + std::string(name) + ": expected a file name without a directory";
          return false;
        }
        options->page_files.name = optarg;
        break;
      }
      case 'h': options->help = true; break;
      case 'V': options->version = true; break;
      // c is only the ':' here; optopt has the code of the option that lacks its value. 'o' covers
      // both -o and --output-dir, which share that code.
      case ':':
        *error = "option " + typed_option(arg, optopt) + (optopt == 'o' ? " needs a directory" : " needs a value");
        return false;
      // Printing's options and getopt's '?' both end up here. For '?', optopt tells the cases
      // apart: it is 0 for a long word that is unknown or ambiguous, and the option's code when a
      // value was given to one that takes none. So `--batch=x` is told as "option --batch takes no
      // value" and `--bogus` as "unknown option --bogus".
      default:
        if (const OptionTaken taken = take_print_option(c, optarg, options->print, error);
            taken != OptionTaken::other) {
          // Nothing is written to `error` on this path, so take_print_option has to have filled it
          // in before it returns bad.
          if (taken == OptionTaken::bad) return false;
          break;
        }
        // An abbreviation of more than one option, an option that takes no value was
        // given one, or no such option exists.
        if (const std::string typed = typed_option(arg, optopt);
            arg.starts_with("--") && optopt == 0 && choices_of(typed).find(',') != std::string::npos)
          *error = "option " + typed + " is ambiguous: it may be " + choices_of(typed);
        else if (arg.starts_with("--") && optopt != 0 && arg.find('=') != std::string_view::npos)
          *error = "option " + typed_option(arg, optopt) + " takes no value";
        else
          *error = "unknown option " + typed_option(arg, optopt);
        return false;
    }
  }
  // After "--", optind stands at the first word behind it; without one it equals argc and nothing
  // is added. `-q a -- -b` gives the operands "a", from the loop, and "-b", from here. The indexes
  // fit because `words` and argv run in parallel.
  options->operands.insert(options->operands.end(), words.begin() + optind, words.end());
  // This check and the two on options that exclude each other apply even with --help or --version;
  // the checks for absent or empty operands further down do not.
  if (const std::string problem = print_options_problem(options->print); !problem.empty()) {
    *error = problem;
    return false;
  }
  if (print_given && reprint_given) {
    *error =
        "--print and --reprint cannot go together: --print splits FILE and prints it, --reprint prints its "
        "page files again";
    return false;
  }
  // --reprint sets print.print too, so one test catches both, and the message then picks the name
  // the user gave.
  if (options->batch && options->print.print) {
    *error = std::string(options->print.reprint ? "--reprint" : "--print") +
             " cannot go with --batch: turning the stack between the passes needs someone at the screen";
    return false;
  }
  if (options->print.reprint && options->operands.empty() && !options->help && !options->version) {
    *error = "--reprint needs the names of the files whose page files it prints";
    return false;
  }
  // An empty word names no file ("" or '' on the command line, a variable that was not set).
  if (!options->help && !options->version && !options->operands.empty() &&
      (options->operands.front().empty() ||
       (options->batch &&
        std::find(options->operands.begin(), options->operands.end(), "") != options->operands.end()))) {
    *error = "an empty word ('') was given as the file's name: name the file to split";
    return false;
  }
  // In batch mode every operand is an input; standard input ends after the first.
  if (options->batch && std::count(options->operands.begin(), options->operands.end(), "-") > 1) {
    *error = "standard input (-) can be read only once";
    return false;
  }
  if (options->batch && options->operands.empty() && !options->help && !options->version) {
    *error = "--batch needs the names of the files to split";
    return false;
  }
  // No operands at all is accepted without --batch or --reprint: the full-screen run then shows
  // its usage window.
  return true;
}

namespace {

// stat follows links, so a link to nothing is not there, while a directory or a FIFO is. A failure
// of any kind, such as a directory that may not be searched, also counts as not there. An empty
// word can come this far as a later operand of the full-screen run, and names no file.
bool file_there(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

}  // namespace

// main calls this before the screen opens, so that a mistake is told on the plain terminal;
// run_sequence calls it again with the same words to get the lists. Each call looks at the files
// as they are at that moment.
bool screen_operands(const std::vector<std::string>& words, bool reprint, const std::string& output_dir,
                     ScreenOperands* sorted, std::string* error) {
  *sorted = ScreenOperands{};
  // What --reprint prints is the page files: FILE itself need not be there.
  const auto names_input = [&](const std::string& word) {
    if (names_standard_input(word) || file_there(word)) return true;
    // Only the odd page file is looked for. A later word for which just the .2ND file exists is
    // not taken as an input.
    return reprint && file_there(page_file_names(word, output_dir).odd);
  };
  for (size_t i = 0; i < words.size(); ++i) {
    // The first word is taken unseen, so a missing file is reported when the run tries to open it.
    // With a and b there and x not, `a x b` gives the files a and b and repaint set, but `a b x`
    // is refused, as x stands third.
    if (i == 0 || names_input(words[i])) {
      sorted->files.push_back(words[i]);
    } else if (i == 1) {
      sorted->repaint = true;
    } else {
      *error = words[i] + ": no such file (only a second operand that names no file is taken, as the repaint argument)";
      return false;
    }
  }
  // Counted after the sorting, so that the first word, which was not looked at above, is included.
  if (std::count_if(sorted->files.begin(), sorted->files.end(), names_standard_input) > 1) {
    *error = "standard input (-) can be read only once";
    return false;
  }
  return true;
}

}  // namespace pagetwin
