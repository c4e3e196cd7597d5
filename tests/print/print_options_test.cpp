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
  // The table is copied because getopt_long needs an all-zero entry at its end, which is added
  // below; without it the search for a name would run past the last option.
  std::vector<option> table(print_long_options.begin(), print_long_options.end());
  table.push_back(option{nullptr, 0, nullptr, 0});
  // The first slot stands for the program's name, which getopt_long skips, so the first of `args`
  // has index 1.
  std::vector<char*> argv{const_cast<char*>("pagetwin")};
  // getopt_long takes writable char pointers, and optarg points into these strings. `args` is a
  // by-value copy that lives until the function returns, so the caller's strings stay untouched.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  optind = 0;  // getopt_long starts afresh
  // Keeps getopt_long from printing its own complaints on stderr; a refusal is seen only in what
  // parse returns.
  opterr = 0;
  std::string message;
  // The count leaves out the closing null pointer. The leading "+" stops the scan at the first
  // word that is no option, so argv is not reordered and optind ends at the file name.
  for (int code;
       (code = getopt_long(static_cast<int>(argv.size()) - 1, argv.data(), "+", table.data(), nullptr)) != -1;) {
    // A refusal that comes without a message becomes "?", so that it can't be mistaken for the
    // empty string that means success.
    if (take_print_option(code, optarg, options, &message) != OptionTaken::taken)
      return message.empty() ? "?" : message;
  }
  // Written only once the loop has taken each option; after an early refusal the caller's value
  // stays as it was.
  if (first_operand != nullptr) *first_operand = optind;
  // Checks that involve several options wait until the whole line is read, so --copies may stand
  // before or after --print.
  return print_options_problem(options);
}

TEST(PrintOptions, ReadWithGetoptLong) {
  PrintOptions options;
  int operand = 0;
  EXPECT_EQ(parse({"--print=office", "--copies=3", "--paper-path=tray-up,output-down,turned", "--", "--print.txt"},
                  options, &operand),
            "");
  // Index 0 is the program, 1 to 3 the options and 4 the "--", so the operand is 5. The "--" is
  // what lets a file be called --print.txt.
  EXPECT_EQ(operand, 5);
  EXPECT_TRUE(options.print);
  EXPECT_EQ(options.destination, "office");
  EXPECT_EQ(options.copies, 3);
  EXPECT_EQ(options.paper_path, (PaperPath{Tray::up, Output::down, Turn::turned}));
  EXPECT_EQ(options.note, "");

  // The old form, for one release, with a note that names the new words.
  PrintOptions old;
  // The old form is accepted, so the outcome is empty; the advice about the new words travels in
  // `note` instead of in a refusal.
  EXPECT_EQ(parse({"--print", "--paper-path=same,reverse,blank", "report.txt"}, old, &operand), "");
  EXPECT_EQ(old.paper_path, (PaperPath{Tray::down, Output::up, Turn::upright}));
  EXPECT_EQ(old.note,
            "--paper-path=same,reverse,blank is the old form, read as --paper-path=tray-down,output-up,upright "
            "(TRAY: tray-down|tray-up, OUTPUT: output-down|output-up, TURN: upright|turned); the old form goes in "
            "the next release");

  PrintOptions duplex;
  EXPECT_EQ(parse({"--print=ipp://10.0.0.7/ipp/print", "--paper-path=duplex", "r.txt"}, duplex), "");
  EXPECT_TRUE(duplex.duplex);
  // The word duplex sets its own flag and leaves the path without a value, so code that reads
  // paper_path must allow for nullopt.
  EXPECT_EQ(duplex.paper_path, std::nullopt);
  EXPECT_EQ(duplex.destination, "ipp://10.0.0.7/ipp/print");

  PrintOptions plain;
  EXPECT_EQ(parse({"--print", "report.txt"}, plain, &operand), "");
  EXPECT_TRUE(plain.print);
  EXPECT_EQ(plain.destination, "");  // the default printer: a following word is the file
  EXPECT_EQ(operand, 2);
}

TEST(PrintOptions, BadValuesAreRefusedInOneLine) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The copies 0 and 1000 lie just outside the two ends of the range, and 3x shows that digits
  // followed by other text are not read as 3. Values such as --copies=2 or --send=pdf are good in
  // themselves and are refused only for want of --print.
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
      {{"--print", "--send=png"}, "--send=png: expected auto, pdf, raster or text"},
      {{"--send=pdf"}, "--send is for printing: use it with --print"},
      {{"--paper="}, "--paper= needs a paper's name, as in letter or a4"},
      {{"--font="}, "--font= needs a font's name, as in \"DejaVu Sans Mono\""},
  };
  for (const Case& c : cases) {
    // Fresh options for each case, so that a --print taken in one row can't satisfy the next.
    PrintOptions options;
    EXPECT_EQ(parse(c.args, options), c.message) << c.args.back();
  }
}

TEST(PrintOptions, WhatIsSentIsReadAndNeedsNoPrint) {
  PrintOptions options;
  // The font's name holds a space but is one element of argv, as a shell would pass it after
  // quoting.
  EXPECT_EQ(parse({"--print", "--send=raster", "--paper=a4", "--font=Liberation Mono", "--pdf", "r.txt"}, options), "");
  EXPECT_EQ(options.send, SendChoice::raster);
  EXPECT_EQ(options.paper, "a4");
  EXPECT_EQ(options.font, "Liberation Mono");
  EXPECT_TRUE(options.pdf);
  // --pdf, --paper and --font need no printer: they also draw the PDF files.
  PrintOptions alone;
  EXPECT_EQ(parse({"--pdf", "--paper=letter", "--font=Mono", "r.txt"}, alone), "");
}

// A painter that knows one paper, and may be missing.
class OnePaperPainter : public SheetPainter {
 public:
  // `why` may be null, and is written only when the answer is false.
  bool ready(std::string* why) const override {
    if (!missing) return true;
    if (why != nullptr) *why = "the sheet renderer (pagetwin-sheets.so) is not installed";
    return false;
  }
  // Nothing is ever drawn here: the test below asks only whether the options are acceptable, so a
  // painter that fails each call is enough.
  bool paint(int, const SheetSpec&, const std::function<bool(std::string_view)>&, const std::function<bool(int64_t)>&,
             std::string*) const override {
    return false;
  }
  // The sizes are in points, 72 to the inch: 210 mm / 25.4 * 72 = 595.28 and 297 mm / 25.4 * 72 =
  // 841.89. Any name but a4 gives nullopt, which is how an unknown paper shows.
  std::optional<Media> paper(const std::string& name) const override {
    if (name == "a4") return Media{"iso_a4_210x297mm", "a4", 595.28, 841.89};
    return std::nullopt;
  }
  bool missing = false;
};

TEST(PrintOptions, DrawingOptionsNeedTheRendererAndAKnownPaper) {
  OnePaperPainter painter;
  struct Case {
    const char* what;
    void (*set)(PrintOptions&);
    // `missing` matters only together with `with_painter`, since otherwise the options never point
    // to the painter.
    bool with_painter, missing;
    const char* problem;
  };
  // Having no painter and having one that isn't ready give different messages, and both are
  // problems only if an option asks for drawing: --send=text and no option at all pass without a
  // renderer.
  const Case cases[] = {
      {"nothing drawn asked", [](PrintOptions&) {}, false, false, ""},
      {"--send=text without a renderer", [](PrintOptions& o) { o.send = SendChoice::text; }, false, false, ""},
      {"--pdf without a renderer", [](PrintOptions& o) { o.pdf = true; }, false, false,
       "--pdf: this pagetwin was built without its sheet renderer"},
      {"--send=pdf without a renderer", [](PrintOptions& o) { o.send = SendChoice::pdf; }, false, false,
       "--send: this pagetwin was built without its sheet renderer"},
      {"a known paper", [](PrintOptions& o) { o.paper = "a4"; }, true, false, ""},
      {"an unknown paper", [](PrintOptions& o) { o.paper = "a44"; }, true, false,
       "--paper=a44: not a paper size CUPS knows (as in letter, a4, legal, na_letter_8.5x11in)"},
      {"the module missing", [](PrintOptions& o) { o.font = "Mono"; }, true, true,
       "--font: the sheet renderer (pagetwin-sheets.so) is not installed"},
      {"the module missing, nothing drawn asked", [](PrintOptions&) {}, true, true, ""},
  };
  for (const Case& c : cases) {
    PrintOptions options;
    c.set(options);
    // One painter serves all the cases, so the flag is set anew each time; otherwise a row would
    // inherit it from the row before.
    painter.missing = c.missing;
    if (c.with_painter) options.painter = &painter;
    EXPECT_EQ(sheet_options_problem(options), c.problem) << c.what;
  }
}

}  // namespace
}  // namespace pagetwin
