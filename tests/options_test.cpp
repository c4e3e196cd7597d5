#include "run/options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace pagetwin {
namespace {

// What a command line comes to, written compactly: the flags that are set, in the
// order batch, quiet, replace, formfeeds, help, version, print, as letters
// (b q r f h v p).
std::string flags_of(const Options& o) {
  // The letters follow the order of these tests, not that of the command line: "-q -b" and "-b -q"
  // both give "bq". Layout, output directory and copies have no letter, so they need a check of
  // their own.
  std::string flags;
  if (o.batch) flags += 'b';
  if (o.quiet) flags += 'q';
  if (o.page_files.replace) flags += 'r';
  if (o.page_files.formfeeds) flags += 'f';
  if (o.help) flags += 'h';
  if (o.version) flags += 'v';
  if (o.print.print) flags += 'p';
  return flags;
}

// A command line that parses, and what it comes to.
struct ParsedCase {
  std::vector<std::string> args;
  // In the order flags_of writes them, or the comparison fails.
  std::string flags;
  // Empty when the command line names no directory.
  std::string output_dir;
  std::vector<std::string> operands;
};

// The ASSERT inside returns from this helper only, so after a row that fails to parse the caller's
// loop still goes on to the next row.
void expect_parsed(const ParsedCase& c, const std::string& note = "") {
  std::string joined;
  for (const std::string& a : c.args) joined += " " + a;
  // All rows fail at the same source lines; the trace tells which command line it was.
  SCOPED_TRACE(joined + note);
  Options o;
  std::string error;
  ASSERT_TRUE(parse_options(c.args, &o, &error)) << error;
  EXPECT_EQ(flags_of(o), c.flags);
  EXPECT_EQ(o.page_files.output_dir, c.output_dir);
  EXPECT_EQ(o.operands, c.operands);
}

TEST(Options, CommandLinesAndWhatTheyAskFor) {
  // In a cluster of short options, -o takes the rest of its word as the value, or the next word if
  // nothing is left: "-boout" is -b with directory "out", while "-bqo" takes the "out" that
  // follows it.
  const ParsedCase cases[] = {
      {{}, "", "", {}},
      {{"report.txt"}, "", "", {"report.txt"}},
      // The second argument of the plain command line that is not an option.
      {{"report.txt", "any"}, "", "", {"report.txt", "any"}},
      {{"--batch", "a.txt", "b.txt"}, "b", "", {"a.txt", "b.txt"}},
      {{"-b", "-q", "-o", "out", "--replace", "a.txt"}, "bqr", "out", {"a.txt"}},
      {{"-bqo", "out", "a.txt"}, "bq", "out", {"a.txt"}},
      {{"-boout", "a.txt"}, "b", "out", {"a.txt"}},
      {{"--output-dir=/tmp/pages", "a.txt"}, "", "/tmp/pages", {"a.txt"}},
      {{"--output-dir", "pages", "a.txt"}, "", "pages", {"a.txt"}},
      {{"--quiet", "--formfeeds", "a.txt"}, "qf", "", {"a.txt"}},
      {{"--repl", "a.txt"}, "r", "", {"a.txt"}},  // a long option may be shortened while it stays unique
      {{"--", "-b"}, "", "", {"-b"}},
      {{"-b", "--", "--help", "-"}, "b", "", {"--help", "-"}},
      {{"--help"}, "h", "", {}},
      {{"--version"}, "v", "", {}},
      {{"--batch", "--help"}, "bh", "", {}},
      {{"-h"}, "h", "", {}},
      {{"-V"}, "v", "", {}},
      {{"a.txt", "-hV"}, "hv", "", {"a.txt"}},
  };
  for (const ParsedCase& c : cases) expect_parsed(c);
}

// Options after the file name, between the operands or before them all come to the
// same; the operands keep their order, and after "--" every word is an operand.
TEST(Options, OptionsStandAnywhereBeforeTheEndOfOptions) {
  const ParsedCase cases[] = {
      {{"gpl3.txt", "--replace"}, "r", "", {"gpl3.txt"}},
      {{"gpl3.txt", "--print"}, "p", "", {"gpl3.txt"}},
      {{"--replace", "gpl3.txt"}, "r", "", {"gpl3.txt"}},
      {{"gpl3.txt", "any", "--replace"}, "r", "", {"gpl3.txt", "any"}},
      {{"gpl3.txt", "--replace", "any"}, "r", "", {"gpl3.txt", "any"}},
      {{"a.txt", "-b", "b.txt", "-q", "c.txt"}, "bq", "", {"a.txt", "b.txt", "c.txt"}},
      {{"b.txt", "a.txt", "--batch"}, "b", "", {"b.txt", "a.txt"}},
      {{"a.txt", "-o", "out"}, "", "out", {"a.txt"}},
      {{"a.txt", "--output-dir", "out", "b.txt", "-b"}, "b", "out", {"a.txt", "b.txt"}},
      {{"a.txt", "--", "--replace"}, "", "", {"a.txt", "--replace"}},
      {{"a.txt", "--formfeeds", "--", "-b", "-"}, "f", "", {"a.txt", "-b", "-"}},
      {{"-", "-b"}, "b", "", {"-"}},  // a lone dash is an operand
      {{"a.txt", "--help"}, "h", "", {"a.txt"}},
  };
  // The pass without the variable has to come first, since once set it stays set until the loop is
  // over.
  for (const bool posixly_correct : {false, true}) {
    // Options stand anywhere even where the environment asks getopt to stop at the first operand.
    if (posixly_correct) setenv("POSIXLY_CORRECT", "1", 1);
    for (const ParsedCase& c : cases) expect_parsed(c, posixly_correct ? " (POSIXLY_CORRECT)" : "");
  }
  // The environment belongs to the whole process, so a variable left set would reach the tests
  // that run after this one.
  unsetenv("POSIXLY_CORRECT");
}

TEST(Options, LayoutNamesALayoutOrLeavesItToTheSample) {
  struct Case {
    std::vector<std::string> args;
    // Empty both when no layout is given and when it is "auto"; the two cannot be told apart in
    // the result.
    std::optional<Layout> layout;
  };
  const Case cases[] = {
      {{"a.txt"}, std::nullopt},
      {{"--layout=auto", "a.txt"}, std::nullopt},
      {{"--layout=fixed", "a.txt"}, Layout::fixed},
      {{"--layout", "numbered", "a.txt"}, Layout::numbered},
      {{"a.txt", "--layout=formfeeds"}, Layout::formfeeds},
      {{"--layout=fixed", "--layout=auto", "a.txt"}, std::nullopt},  // the last one counts
  };
  for (const Case& c : cases) {
    Options o;
    std::string error;
    ASSERT_TRUE(parse_options(c.args, &o, &error)) << error;
    EXPECT_EQ(o.page_files.layout, c.layout) << c.args[0];
  }
  Options o;
  std::string error;
  // Names are matched with their case, so "Fixed" is refused like a number or an empty value. The
  // message starts with the word as typed, for example "--layout=66: expected auto, ...".
  for (const char* wrong : {"--layout=66", "--layout=", "--layout=Fixed"}) {
    EXPECT_FALSE(parse_options({wrong, "a.txt"}, &o, &error));
    EXPECT_EQ(error, std::string(wrong) + ": expected auto, fixed, numbered or formfeeds");
  }
  // With the option as the last word there is nothing left to take as its value, and the file name
  // before it does not count.
  EXPECT_FALSE(parse_options({"a.txt", "--layout"}, &o, &error));
  EXPECT_EQ(error, "option --layout needs a value");
}

TEST(Options, WrongCommandLinesSayWhatIsWrongInOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"-x", "a.txt"}, "unknown option -x"},
      {{"report.txt", "--batch", "-x"}, "unknown option -x"},
      {{"a.txt", "--frobnicate"}, "unknown option --frobnicate"},
      {{"-bx", "a.txt"}, "unknown option -x"},
      {{"--frobnicate", "a.txt"}, "unknown option --frobnicate"},
      {{"--frobnicate=3", "a.txt"}, "unknown option --frobnicate"},
      {{"--batch=yes", "a.txt"}, "option --batch takes no value"},
      {{"--replace=1", "a.txt"}, "option --replace takes no value"},
      {{"-o"}, "option -o needs a directory"},
      {{"--output-dir"}, "option --output-dir needs a directory"},
      {{"--output-dir=", "a.txt"}, "option --output-dir needs a directory"},
      {{"-o", "", "a.txt"}, "option -o needs a directory"},
      {{"--batch"}, "--batch needs the names of the files to split"},
      {{"-bq", "--"}, "--batch needs the names of the files to split"},
      {{"-b", "-", "a.txt", "-"}, "standard input (-) can be read only once"},
      {{"--name=", "-"}, "--name=: expected a file name without a directory"},
      {{"--name=out/x", "-"}, "--name=out/x: expected a file name without a directory"},
      // An abbreviation of several options names them all; one of a single option stands for it.
      {{"--rep", "a.txt"}, "option --rep is ambiguous: it may be --replace, --reprint"},
      {{"a.txt", "--re=x"}, "option --re is ambiguous: it may be --replace, --reprint"},
      {{"--p", "a.txt"}, "option --p is ambiguous: it may be --print, --paper-path, --paper, --pdf"},
      // An empty word is no file's name, whether it is the one file or one of batch mode's.
      {{""}, "an empty word ('') was given as the file's name: name the file to split"},
      {{"", "any"}, "an empty word ('') was given as the file's name: name the file to split"},
      {{"-b", "a.txt", ""}, "an empty word ('') was given as the file's name: name the file to split"},
  };
  for (const Case& c : cases) {
    Options o;
    std::string error;
    EXPECT_FALSE(parse_options(c.args, &o, &error)) << c.error;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  // A wrong command line leaves nothing behind for the next one.
  Options o;
  std::string error;
  ASSERT_TRUE(parse_options({"-b", "a.txt"}, &o, &error)) << error;
  EXPECT_EQ(o.operands, std::vector<std::string>{"a.txt"});
}

TEST(Options, PrintingOptionsStandWithTheOthersAndNotWithBatch) {
  Options o;
  std::string error;
  ASSERT_TRUE(parse_options(
      {"--print=office", "--copies", "3", "--paper-path=same,reverse,blank", "-q", "--", "-r.txt"}, &o, &error))
      << error;
  EXPECT_TRUE(o.print.print);
  EXPECT_EQ(o.print.destination, "office");
  EXPECT_EQ(o.print.copies, 3);
  EXPECT_EQ(o.print.paper_path, (PaperPath{Tray::down, Output::up, Turn::upright}));
  EXPECT_EQ(flags_of(o), "qp");
  EXPECT_EQ(o.operands, std::vector<std::string>{"-r.txt"});
  ASSERT_TRUE(parse_options({"--print", "report.txt", "any"}, &o, &error)) << error;
  EXPECT_EQ(o.print.destination, "");  // the default printer; the next word is the file
  EXPECT_EQ(o.operands, (std::vector<std::string>{"report.txt", "any"}));

  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--batch", "--print", "a.txt"},
       "--print cannot go with --batch: turning the stack between the passes needs someone at the screen"},
      {{"--paper-path"}, "option --paper-path needs a value"},
      {{"--print", "--copies=none", "a.txt"}, "--copies=none: expected a number from 1 to 999"},
      {{"--copies=2", "a.txt"}, "--copies is for printing: use it with --print"},
      {{"--print=", "a.txt"}, "--print= needs a printer's name"},
      // Split and print, or print the page files again: not both, in either order.
      {{"--print", "--reprint", "a.txt"},
       "--print and --reprint cannot go together: --print splits FILE and prints it, --reprint prints its page "
       "files again"},
      {{"--reprint=office", "a.txt", "--print=office"},
       "--print and --reprint cannot go together: --print splits FILE and prints it, --reprint prints its page "
       "files again"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(parse_options(c.args, &o, &error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace pagetwin
