// Printing's options as getopt_long reads them, and the values they refuse.
#include "print/print_options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pagetwin {
namespace {

// Parses `args` with printing's entries in a getopt_long table; the outcome of the
// first refused option, or "" with `options` filled, and where the file name stands.
std::string parse(std::vector<std::string> args, PrintOptions& options, int* first_operand = nullptr) {
  // getopt_long finds the end of its table by an all-zero entry, so printing's entries are copied
  // and the terminator is added to the copy.
  std::vector<option> table(print_long_options.begin(), print_long_options.end());
  table.push_back(option{nullptr, 0, nullptr, 0});
  std::vector<char*> argv{const_cast<char*>("pagetwin")};
  // The pointers go into the strings of this by-value copy of args, so they stay good for the
  // whole loop.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  optind = 0;  // getopt_long starts afresh
  // With opterr at 0, getopt_long prints nothing of its own to stderr; a refusal shows only in the
  // returned text.
  opterr = 0;
  std::string message;
  // The count leaves out argv's closing null. The leading "+" ends parsing at the first word that
  // is not an option, even if options follow it.
  for (int code;
       (code = getopt_long(static_cast<int>(argv.size()) - 1, argv.data(), "+", table.data(), nullptr)) != -1;) {
    // A refusal without a message becomes "?", so it can't be taken for the empty string that
    // means success.
    if (take_print_option(code, optarg, options, &message) != OptionTaken::taken)
      return message.empty() ? "?" : message;
  }
  if (first_operand != nullptr) *first_operand = optind;
  // Rules that join several options are checked once all are read, so --copies may stand before
  // --print.
  return print_options_problem(options);
}

TEST(PrintOptions, ReadWithGetoptLong) {
  PrintOptions options;
  int operand = 0;
  EXPECT_EQ(parse({"--print=office", "--copies=3", "--paper-path=tray-up,output-down,turned", "--", "--print.txt"},
                  options, &operand),
            "");
  // Index 0 is the program's name, 1 to 3 are the options and 4 is "--", which makes "--print.txt"
  // a file name in spite of its dashes.
  EXPECT_EQ(operand, 5);
  EXPECT_TRUE(options.print);
  EXPECT_EQ(options.destination, "office");
  EXPECT_EQ(options.copies, 3);
  EXPECT_EQ(options.paper_path, (PaperPath{Tray::up, Output::down, Turn::turned}));
  EXPECT_EQ(options.note, "");

  // The old form, for one release, with a note that names the new words.
  PrintOptions old;
  EXPECT_EQ(parse({"--print", "--paper-path=same,reverse,blank", "report.txt"}, old, &operand), "");
  EXPECT_EQ(old.paper_path, (PaperPath{Tray::down, Output::up, Turn::upright}));
  EXPECT_EQ(old.note,
            "--paper-path=same,reverse,blank is the old form, read as --paper-path=tray-down,output-up,upright "
            "(TRAY: tray-down|tray-up, OUTPUT: output-down|output-up, TURN: upright|turned); the old form goes in "
            "the next release");

  PrintOptions duplex;
  EXPECT_EQ(parse({"--print=ipp://10.0.0.7/ipp/print", "--paper-path=duplex", "r.txt"}, duplex), "");
  EXPECT_TRUE(duplex.duplex);
  EXPECT_EQ(duplex.paper_path, std::nullopt);
  EXPECT_EQ(duplex.destination, "ipp://10.0.0.7/ipp/print");

  PrintOptions plain;
  EXPECT_EQ(parse({"--print", "report.txt"}, plain, &operand), "");
  EXPECT_TRUE(plain.print);
  EXPECT_EQ(plain.destination, "");  // the default printer: a following word is the file
  // An optional argument counts only when joined by "=", so "report.txt" at index 2 is left as the
  // operand.
  EXPECT_EQ(operand, 2);
}

TEST(PrintOptions, BadValuesAreRefusedInOneLine) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The copies rows take the values just outside 1 to 999, trailing text and no digits at all. The
  // last three rows are well-formed options refused only because --print is absent.
  const Case cases[] = {
      {{"--print="}, "--print= needs a printer's name"},
      {{"--print", "--copies=0"}, "--copies=0: expected a number from 1 to 999"},
      {{"--print", "--copies=1000"}, "--copies=1000: expected a number from 1 to 999"},
      {{"--print", "--copies=3x"}, "--copies=3x: expected a number from 1 to 999"},
      {{"--print", "--copies="}, "--copies=: expected a number from 1 to 999"},
      {{"--print", "--paper-path=same,up"},
       "--paper-path=same,up: expected duplex or TRAY,OUTPUT[,TURN], as in tray-down,output-up or "
       "tray-up,output-down,turned"},
      {{"--copies=2"}, "--copies is for printing: use it with --print"},
      {{"--paper-path=same,same,noblank"}, "--paper-path is for printing: use it with --print"},
      {{"--paper-path=duplex"}, "--paper-path is for printing: use it with --print"},
  };
  for (const Case& c : cases) {
    PrintOptions options;
    // The last argument labels a failure, as it is the one refused in each row.
    EXPECT_EQ(parse(c.args, options), c.message) << c.args.back();
  }
}

}  // namespace
}  // namespace pagetwin
