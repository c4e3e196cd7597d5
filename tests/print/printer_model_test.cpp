// The printer model: its words, old and new, what follows from each printer, and
// what the one-sheet test's answers say. Whether what follows really gives a whole
// stack in reading order is the paper simulator's to say (paper_simulator_test.cpp).
#include "print/printer_model.h"

#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "run/options.h"
#include "test_support.h"

namespace pagetwin {
namespace {

TEST(PrinterModel, WordsReadAndWritten) {
  struct Case {
    const char* text;
    const char* written;  // as paper_path_text gives it back; empty: refused
    bool old_form;
  };
  // A path of two new words gets upright as its third. In the old form at least three words are
  // needed, and in these rows the second decides the output: same gives output-down, reverse gives
  // output-up, whatever the first word is. The refused rows show that order, case, a trailing
  // space and a trailing comma all count.
  const Case cases[] = {
      {"tray-down,output-down", "tray-down,output-down,upright", false},
      {"tray-up,output-up,turned", "tray-up,output-up,turned", false},
      {"tray-down,output-up,upright", "tray-down,output-up,upright", false},
      // The older words: BACKS named what the user was told between the passes.
      {"same,same,noblank", "tray-down,output-down,upright", true},
      {"same,reverse,blank", "tray-down,output-up,upright", true},
      {"reverse,same,noblank,turned", "tray-down,output-down,turned", true},
      {"reverse,reverse,blank,upright", "tray-down,output-up,upright", true},
      {"tray-down", "", false},
      {"tray-down,output-up,", "", false},
      {"tray-down,output-up,upright,more", "", false},
      {"output-up,tray-down", "", false},
      {"Tray-down,output-up", "", false},
      {"tray-down,output-up ", "", false},
      {"same,same", "", false},
      {"same,reverse,blank,", "", false},
      {"reverse,blank,same", "", false},
      {"same,same,noblank,sideways", "", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts as the opposite of what is expected, so the check below passes only if
    // parse_paper_path really writes the flag.
    bool old_form = !c.old_form;
    const std::optional<PaperPath> path = parse_paper_path(c.text, &old_form);
    // An empty `written` marks a row that must be refused; for such a row the flag is not looked
    // at.
    ASSERT_EQ(path.has_value(), *c.written != '\0');
    if (path) {
      EXPECT_EQ(paper_path_text(*path), c.written);
      EXPECT_EQ(old_form, c.old_form);
      // The written text always has three words, so this holds also for rows that began with two
      // words or with the old form.
      EXPECT_EQ(parse_paper_path(paper_path_text(*path)), path) << "written, read back";
    }
  }
}

// The words stand in one table; what people read lists every one of them: the
// --help text as "tray-down or tray-up", the help file and the man page word by word.
TEST(PrinterModel, EveryPaperPathWordIsInWhatPeopleRead) {
  // Three steps up from this source file, through tests/print and tests, lead to the top of the
  // source tree. The test therefore needs the tree to be there when it runs, not only when it is
  // built.
  const std::filesystem::path source = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  const std::string help_file = testing_support::read_file((source / "data/pagetwin.help.txt").string());
  // The man page escapes its hyphens.
  const std::string man_page =
      std::regex_replace(testing_support::read_file((source / "man/pagetwin.1").string()), std::regex(R"(\\-)"), "-");
  // Stops here if a text is empty, rather than giving a failure for each word searched below.
  ASSERT_FALSE(help_file.empty());
  ASSERT_FALSE(man_page.empty());
  for (PathPart part : {PathPart::tray, PathPart::output, PathPart::turn}) {
    const std::string choices = paper_path_choices(part);
    SCOPED_TRACE(choices);
    // The built-in help is searched for the whole phrase that joins a part's choices, so adding or
    // rewording a choice in the table means changing this text too.
    EXPECT_NE(std::string(help_text).find(choices), std::string::npos);
  }
  for (const PaperPathWord& w : paper_path_words) {
    SCOPED_TRACE(std::string(w.word));
    // The parentheses make the match exact to the word: a longer word that merely contains this
    // one doesn't count.
    EXPECT_NE(help_file.find("(" + std::string(w.word) + ")"), std::string::npos);
    // The man page may set a word in bold alone on its line (.B) or with something in roman
    // straight after it (.BR); the newline or space after the word keeps a longer word from
    // matching.
    EXPECT_TRUE(man_page.find(".B " + std::string(w.word) + "\n") != std::string::npos ||
                man_page.find(".BR " + std::string(w.word) + " ") != std::string::npos);
    EXPECT_EQ(parse_paper_path(std::string(w.word)).has_value(), false) << "a word alone is no paper path";
  }
}

TEST(PrinterModel, EachPartsWordsReadAsTheirValues) {
  // The three loops pick the words of one part each from the same table and so build each full
  // path, which means that a word added to the table is tested without a change here.
  for (const PaperPathWord& tray : paper_path_words) {
    if (tray.part != PathPart::tray) continue;
    for (const PaperPathWord& output : paper_path_words) {
      if (output.part != PathPart::output) continue;
      for (const PaperPathWord& turn : paper_path_words) {
        if (turn.part != PathPart::turn) continue;
        const std::string text = std::string(tray.word) + "," + std::string(output.word) + "," + std::string(turn.word);
        SCOPED_TRACE(text);
        const std::optional<PaperPath> path = parse_paper_path(text);
        ASSERT_TRUE(path.has_value());
        // The table keeps its values in one common type for the three parts, hence the casts; a
        // value is meaningful only together with its `part`.
        EXPECT_EQ(*path, (PaperPath{static_cast<Tray>(tray.value), static_cast<Output>(output.value),
                                    static_cast<Turn>(turn.value)}));
        // The text comes back letter for letter because all three words were given; a path of two
        // words would come back longer.
        EXPECT_EQ(paper_path_text(*path), text);
        // Each word in the wrong place is refused.
        EXPECT_FALSE(parse_paper_path(std::string(output.word) + "," + std::string(tray.word)).has_value());
      }
    }
  }
}

TEST(PrinterModel, EachPrinterGivesItsOrdersAndWhatTheUserDoes) {
  using enum StackMove;
  struct Case {
    PaperPath path;
    bool printer_rotates;
    bool fronts_reverse, backs_reverse;
    StackMove between;
    bool turn_round, rotate_backs;
    StackMove finished;
  };
  // The columns follow simple rules. Fronts are reversed when the tray is down, backs when the
  // output is down. The stack is turned over between the passes when tray and output are both down
  // or both up, and at the end when the output is up. For tray-down,output-up that gives true,
  // false, as_it_is and finally turn_over. A turned path asks for exactly one remedy: rotate_backs
  // if the printer can rotate, turn_round if not.
  const Case cases[] = {
      {{Tray::down, Output::down, Turn::upright}, true, true, true, turn_over, false, false, as_it_is},
      {{Tray::down, Output::up, Turn::upright}, true, true, false, as_it_is, false, false, turn_over},
      {{Tray::up, Output::down, Turn::upright}, true, false, true, as_it_is, false, false, as_it_is},
      {{Tray::up, Output::up, Turn::upright}, true, false, false, turn_over, false, false, turn_over},
      // Backs that come out upside down: the printer turns them, or else the user.
      {{Tray::down, Output::down, Turn::turned}, true, true, true, turn_over, false, true, as_it_is},
      {{Tray::down, Output::down, Turn::turned}, false, true, true, turn_over, true, false, as_it_is},
      {{Tray::up, Output::up, Turn::turned}, false, false, false, turn_over, true, false, turn_over},
      {{Tray::up, Output::up, Turn::upright}, false, false, false, turn_over, false, false, turn_over},
  };
  for (const Case& c : cases) {
    // The path alone wouldn't tell the rows apart, since some occur both with and without
    // rotation; ", raw" marks those where the printer doesn't rotate.
    SCOPED_TRACE(paper_path_text(c.path) + (c.printer_rotates ? "" : ", raw"));
    const PaperHandling h = handling_for(c.path, c.printer_rotates);
    EXPECT_EQ(h.fronts_reverse, c.fronts_reverse);
    EXPECT_EQ(h.backs_reverse, c.backs_reverse);
    EXPECT_EQ(h.between, c.between);
    EXPECT_EQ(h.turn_round, c.turn_round);
    EXPECT_EQ(h.rotate_backs, c.rotate_backs);
    EXPECT_EQ(h.finished, c.finished);
  }
  // With one side printed the answer is the reverse of `finished` above: output-down needs turning
  // over and output-up doesn't.
  EXPECT_EQ(finished_one_sided({Tray::up, Output::down, Turn::upright}), turn_over);
  EXPECT_EQ(finished_one_sided({Tray::down, Output::up, Turn::turned}), as_it_is);
}

TEST(PrinterModel, TheOneSheetTestsAnswersNameThePrinter) {
  struct Case {
    // These are passed by position to paper_path_from_test, so their order here has to match the
    // call below.
    bool one_on_cross_side, came_out_face_up, two_upright;
    const char* printer;
  };
  // The eight rows are all the combinations of three answers, and each answer settles one word:
  // the first true gives tray-up, the second true output-up, and the third false turned. So true,
  // false, false reads as tray-up,output-down,turned.
  const Case cases[] = {
      {false, false, true, "tray-down,output-down,upright"}, {false, true, true, "tray-down,output-up,upright"},
      {true, false, true, "tray-up,output-down,upright"},    {true, true, true, "tray-up,output-up,upright"},
      {false, false, false, "tray-down,output-down,turned"}, {false, true, false, "tray-down,output-up,turned"},
      {true, false, false, "tray-up,output-down,turned"},    {true, true, false, "tray-up,output-up,turned"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(paper_path_text(paper_path_from_test({c.one_on_cross_side, c.came_out_face_up, c.two_upright})),
              c.printer);
}

}  // namespace
}  // namespace pagetwin
