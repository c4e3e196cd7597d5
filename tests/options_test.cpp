#include "run/options.h"

#include <gtest/gtest.h>

namespace pagetwin {
namespace {

// What a command line comes to, written compactly: the flags that are set, in the
// order batch, quiet, replace, formfeeds, help, version, as letters (b q r f h v).
std::string flags_of(const Options& o) {
  std::string flags;
  if (o.batch) flags += 'b';
  if (o.quiet) flags += 'q';
  if (o.page_files.replace) flags += 'r';
  if (o.page_files.formfeeds) flags += 'f';
  if (o.help) flags += 'h';
  if (o.version) flags += 'v';
  return flags;
}

TEST(Options, CommandLinesAndWhatTheyAskFor) {
  struct Case {
    std::vector<std::string> args;
    std::string flags;
    std::string output_dir;
    std::vector<std::string> operands;
  };
  const Case cases[] = {
      {{}, "", "", {}},
      {{"report.txt"}, "", "", {"report.txt"}},
      // The second argument of the plain command line, whatever it says: options end at the file name.
      {{"report.txt", "any"}, "", "", {"report.txt", "any"}},
      {{"report.txt", "--batch", "-x"}, "", "", {"report.txt", "--batch", "-x"}},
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
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += " " + a;
    SCOPED_TRACE(joined);
    Options o;
    std::string error;
    ASSERT_TRUE(parse_options(c.args, &o, &error)) << error;
    EXPECT_EQ(flags_of(o), c.flags);
    EXPECT_EQ(o.page_files.output_dir, c.output_dir);
    EXPECT_EQ(o.operands, c.operands);
  }
}

TEST(Options, WrongCommandLinesSayWhatIsWrongInOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"-x", "a.txt"}, "unknown option -x"},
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
  ASSERT_TRUE(parse_options({"--print=office", "--copies", "3", "--paper-path=same,reverse,blank", "-q", "--", "-r.txt"},
                            &o, &error))
      << error;
  EXPECT_TRUE(o.print.print);
  EXPECT_EQ(o.print.destination, "office");
  EXPECT_EQ(o.print.copies, 3);
  EXPECT_EQ(o.print.paper_path, (PaperPath{Tray::down, Output::up, Turn::upright}));
  EXPECT_EQ(flags_of(o), "q");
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
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(parse_options(c.args, &o, &error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace pagetwin
