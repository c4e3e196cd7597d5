// Whole runs of the program on the scripted machine, checked frame by frame.
#include "run/run.h"

#include <gtest/gtest.h>

#include "pages/analysis.h"
#include "platform/scripted_machine.h"
#include "test_support.h"

namespace pagetwin {
namespace {

using testing_support::in_directory;
using testing_support::ScratchDir;
using testing_support::ScreenRecorder;
using testing_support::write_file;

constexpr const char* status_line = "                 Press F1 for help, or ESC to end processing";

std::string text_lines(int count, int width) {
  std::string out;
  for (int i = 0; i < count; ++i) out += std::string(static_cast<size_t>(width), 'a' + i % 26) + "\n";
  return out;
}

class RunTest : public ::testing::Test {
 protected:
  RunTest() { fill_user_screen(machine); }

  static void fill_user_screen(ScriptedMachine& m) {
    for (int r = 0; r < VideoMemory::rows; ++r)
      for (int c = 0; c < VideoMemory::cols; ++c) m.video().at(r, c) = Cell{static_cast<uint8_t>('!' + (r * 7 + c) % 90), 0x07};
    m.video().cursor = HardwareCursor{17, 4, true};
  }

  // Runs the whole program in the scratch directory.
  int run(const std::vector<std::string>& args, ScriptedMachine& m) {
    int status = -1;
    in_directory(dir.path(), [&] { status = run_program(m, args); });
    return status;
  }
  int run(const std::vector<std::string>& args) { return run(args, machine); }

  // Runs the program on a file with the given bytes, keeping the program for inspection.
  int run_on(const std::string& bytes, Program& p, std::vector<std::string> args = {"input.txt"}) {
    write_file(dir.file("input.txt"), bytes);
    int status = -1;
    in_directory(dir.path(), [&] { status = run_sequence(p, args); });
    return status;
  }

  ScratchDir dir;
  ScriptedMachine machine;
  ScreenRecorder recorder{machine};
};

TEST_F(RunTest, NoArgumentShowsBannerUsageAndClosingBoxThenGivesTheScreenBack) {
  const VideoMemory user = machine.video();
  EXPECT_EQ(run({}), 1);

  const auto* banner = recorder.find("P A G E T W I N", 7, 30);
  const auto* usage = recorder.find("The program requires the name of an ASCII text", 9, 18);
  const auto* closing = recorder.find("PAGETWIN", 9, 35);
  ASSERT_TRUE(banner && usage && closing);
  EXPECT_EQ(banner->tick, 0u);
  EXPECT_EQ(usage->tick, 54u);
  EXPECT_EQ(closing->tick, 54u + 144u);
  EXPECT_EQ(machine.now(), 54u + 144u + 36u);
  EXPECT_EQ(usage->row(13, 22, 23), "PAGETWIN <filename.ext>");

  EXPECT_EQ(recorder.find_anywhere("The maximum line length"), nullptr);
  EXPECT_EQ(recorder.find_anywhere("The file appears"), nullptr);
  EXPECT_EQ(machine.bells(), 0);

  EXPECT_EQ(machine.video().cells, user.cells);
  EXPECT_EQ(machine.video().cursor, user.cursor);
  EXPECT_TRUE(machine.user_screen_restored());
}

TEST_F(RunTest, StatusLineMainWindowAndBannerInTheColourScheme) {
  run({});
  const auto* banner = recorder.find("P A G E T W I N", 7, 30);
  ASSERT_NE(banner, nullptr);
  const VideoMemory& v = banner->video;
  EXPECT_EQ(banner->row(24), std::string(status_line) + std::string(80 - std::string(status_line).size(), ' '));
  for (int c = 0; c < 80; ++c) EXPECT_EQ(v.at(24, c).attr, 0x1F);
  EXPECT_EQ(banner->row(0, 35, 10), " Pagetwin ");
  EXPECT_EQ(v.at(0, 35).attr, 0x1B);
  EXPECT_EQ(v.at(0, 0), (Cell{box::top_left, 0x1B}));
  EXPECT_EQ(v.at(23, 79), (Cell{box::bottom_right, 0x1B}));
  EXPECT_EQ(v.at(1, 1), (Cell{' ', 0x1F}));
  EXPECT_EQ(v.at(5, 24), (Cell{box::top_left, 0x74}));
  EXPECT_EQ(v.at(17, 54), (Cell{box::bottom_right, 0x74}));
  EXPECT_EQ(v.at(7, 30).attr, 0x71);
  const char* banner_rows[] = {"P A G E T W I N", "", "", "Prints your ASCII text", nullptr,
                               "computer paper with", "odd and even pages put", "in separate files."};
  for (int i = 0; i < 8; ++i) {
    if (banner_rows[i] == nullptr || *banner_rows[i] == '\0') continue;
    EXPECT_EQ(banner->row(7 + i, i < 2 ? 30 : 28, static_cast<int>(std::string(banner_rows[i]).size())), banner_rows[i]);
  }

  const auto* closing = recorder.find("PAGETWIN", 9, 35);
  ASSERT_NE(closing, nullptr);
  EXPECT_EQ(closing->video.at(7, 27), (Cell{box::top_left, 0x71}));
  EXPECT_EQ(closing->video.at(9, 35).attr, 0x74);
  for (int r = 10; r <= 13; ++r) EXPECT_NE(closing->row(r, 28, 25), std::string(25, ' ')) << "notice row " << r;
}

TEST_F(RunTest, MonochromeDisplayUsesBlackBackgrounds) {
  ScriptedMachine mono(display_monochrome);
  ScreenRecorder rec(mono);
  run({}, mono);
  const auto* banner = rec.find("P A G E T W I N", 7, 30);
  const auto* closing = rec.find("PAGETWIN", 9, 35);
  ASSERT_TRUE(banner && closing);
  EXPECT_EQ(banner->video.at(24, 0).attr, 0x0F);
  EXPECT_EQ(banner->video.at(0, 0).attr, 0x0B);
  EXPECT_EQ(banner->video.at(0, 35).attr, 0x0B);
  EXPECT_EQ(banner->video.at(1, 1).attr, 0x0F);
  EXPECT_EQ(banner->video.at(5, 24).attr, 0x74);
  EXPECT_EQ(banner->video.at(7, 30).attr, 0x70);
  EXPECT_EQ(closing->video.at(7, 27).attr, 0x70);
  EXPECT_EQ(closing->video.at(9, 35).attr, 0x74);
}

TEST_F(RunTest, NameThatCannotBeOpenedShowsItsMessageForFiveSeconds) {
  for (const std::string& name : {std::string("missing.txt"), std::string(".")}) {
    ScriptedMachine m;
    ScreenRecorder rec(m);
    EXPECT_EQ(run({name}, m), 1);
    const auto* message = rec.find("file to print.  The file you specified couldn't", 10, 17);
    const auto* closing = rec.find("PAGETWIN", 9, 35);
    ASSERT_TRUE(message && closing) << name;
    EXPECT_EQ(message->tick, 54u);
    EXPECT_EQ(closing->tick, 54u + 90u);
    EXPECT_EQ(message->row(11, 17, 10), "be opened.");
    EXPECT_EQ(rec.find_anywhere("The maximum line length"), nullptr);
  }
  EXPECT_FALSE(testing_support::file_exists(dir.file("MISSING.1ST")));
}

TEST_F(RunTest, EscEndsABannerEarlyAndOtherKeysAreDropped) {
  machine.press('a', 5);
  machine.press(key::esc, 20);
  run({});
  ASSERT_NE(recorder.find("The program requires", 9, 18), nullptr);
  EXPECT_EQ(recorder.find("The program requires", 9, 18)->tick, 20u);
}

TEST_F(RunTest, F1DuringTheUsageMessageEndsItsPauseAfterTheHelpMenu) {
  write_file(dir.file("pagetwin.ndx"), "");
  write_file(dir.file("pagetwin.hlp"), "");
  machine.press(key::f1, 60);
  machine.press(key::esc, 60);  // leaves the help menu
  run({});
  ASSERT_NE(recorder.find("PAGETWIN", 9, 35), nullptr);
  EXPECT_EQ(recorder.find("PAGETWIN", 9, 35)->tick, 60u);
  EXPECT_EQ(machine.keys_left(), 0u);
}

TEST_F(RunTest, CtrlCInAPauseLeavesABlankScreenAndStatusZero) {
  machine.press(key::ctrl_c, 70);
  EXPECT_EQ(run({}), 0);
  for (const Cell& cell : machine.video().cells) ASSERT_EQ(cell, (Cell{' ', 0x07}));
  EXPECT_EQ(machine.video().cursor.row, 0);
  EXPECT_EQ(machine.video().cursor.col, 0);
  EXPECT_FALSE(machine.user_screen_restored());
}

TEST_F(RunTest, SecondArgumentGivesTheSameScreens) {
  ScriptedMachine other;
  fill_user_screen(other);
  ScreenRecorder rec(other);
  run({"missing.txt"});
  run({"missing.txt", "bios"}, other);
  EXPECT_EQ(machine.output_method(), 1);
  EXPECT_EQ(other.output_method(), 0);
  ASSERT_EQ(recorder.frames.size(), rec.frames.size());
  for (size_t i = 0; i < rec.frames.size(); ++i) {
    EXPECT_EQ(recorder.frames[i].video.cells, rec.frames[i].video.cells) << "frame " << i;
    EXPECT_EQ(recorder.frames[i].tick, rec.frames[i].tick);
  }
}

// The verdict windows: which one the analysis leads to, where it stands, and the
// layout it hands on. A key at the verdict and one at the advice let the run go on.
TEST_F(RunTest, VerdictWindowsAndTheLayoutTheyHandOn) {
  std::string few = text_lines(300, 10);
  few[20] = '\f';
  struct Case {
    const char* name;
    std::string bytes;
    int row, col, height;
    std::string first_line;
    int layout;
    uint16_t key;
  };
  const std::vector<Case> cases = {
      {"few formfeeds", few, 4, 9, 13, "  The file appears to have formfeeds in it.  This", 0, key::esc},
      {"enough formfeeds", "a\n\fb\nc\n", 7, 9, 7, "  The file appears to have formfeeds in it.  This", 3, 'x'},
      {"blank lines every 66", text_lines(20, 30), 7, 9, 7, "  The file appears to have no formfeeds in it.  It has", 1,
       key::esc},
      {"no structure", text_lines(100, 30), 2, 9, 18, "  The file appears to be organized without either ", 2, key::enter},
  };
  for (const Case& c : cases) {
    ScriptedMachine m;
    ScreenRecorder rec(m);
    Program p(m);
    m.press(c.key, 91);  // the verdict window opens at tick 90
    m.press(c.key, 92);
    EXPECT_EQ(run_on(c.bytes, p), 1) << c.name;
    const auto* verdict = rec.find(c.first_line, c.row + 2, c.col + 3);
    ASSERT_NE(verdict, nullptr) << c.name;
    EXPECT_EQ(verdict->tick, 90u) << c.name;
    EXPECT_EQ(verdict->video.at(c.row, c.col), (Cell{box::top_left, 0x74})) << c.name;
    EXPECT_EQ(verdict->video.at(c.row + c.height + 1, c.col + 61), (Cell{box::bottom_right, 0x74})) << c.name;
    EXPECT_EQ(verdict->video.at(c.row + 2, c.col + 3).attr, 0x71) << c.name;
    EXPECT_EQ(p.run.layout_mode, c.layout) << c.name;
    EXPECT_EQ(p.run.lines_per_page, 58) << c.name;
    EXPECT_EQ(m.bells(), 2) << c.name;
    // The advice follows on every path that sampled the input, the few-formfeeds one too.
    EXPECT_NE(rec.find("  The maximum line length found in the sample is", 7, 13), nullptr) << c.name;
    EXPECT_NE(rec.find("PAGETWIN", 9, 35), nullptr) << c.name;
  }
}

TEST_F(RunTest, NoStructureWindowTellsOfFiftyEightLinePages) {
  Program p(machine);
  machine.press('x', 91);
  machine.press('x', 92);  // not yet typed while the pages are written
  run_on(text_lines(100, 30), p);
  const auto* verdict = recorder.find("  The file appears to be organized without either ", 4, 12);
  ASSERT_NE(verdict, nullptr);
  EXPECT_EQ(verdict->row(12, 12, 45), "  Pagetwin will set 58 lines to each page and");
  EXPECT_EQ(verdict->row(15, 12, 28), "  Press: any key to proceed.");
}

TEST_F(RunTest, AdviceWindowAndGutterByLineLengthClass) {
  struct Case {
    int width;  // visible characters of the longest line
    std::string second_line;
    int height;
    int gutter;
  };
  const Case cases[] = {
      {60, "  65 or less characters.  This will look best if", 11, 12},
      {70, "  greater than 65, but less than 84.  This will", 10, 12},
      {100, "  greater than 84, but less than 120.  This will", 10, 16},
      {125, "  greater than 120 characters.  This will look", 11, 0},
  };
  for (const Case& c : cases) {
    ScriptedMachine m;
    ScreenRecorder rec(m);
    Program p(m);
    m.press('x', 91);
    m.press('x', 92);
    run_on("short\n" + std::string(static_cast<size_t>(c.width), 'w') + "\n", p);
    const auto* advice = rec.find(c.second_line, 8, 13);
    ASSERT_NE(advice, nullptr) << c.width;
    EXPECT_EQ(advice->tick, 91u);  // after the verdict's key
    EXPECT_EQ(advice->video.at(5, 10), (Cell{box::top_left, 0x74}));
    EXPECT_EQ(advice->video.at(5 + c.height + 1, 10), (Cell{box::bottom_left, 0x74})) << c.width;
    EXPECT_EQ(p.run.gutter_copy, std::string(static_cast<size_t>(c.gutter), ' '));
    EXPECT_EQ(advice->row(5 + c.height - 1, 23, 30), "  Press any key to continue...");
  }
}

// Keys that arrive while the analysis runs, after its pause: the first is dropped.
class TypeAheadMachine : public ScriptedMachine {
 public:
  bool key_waiting() override {
    if (!typed_ && screen_row_text(video(), 9, 12, 19) == "  The file appears ") {
      typed_ = true;
      for (uint16_t k : keys) press(k, now());
    }
    return ScriptedMachine::key_waiting();
  }
  std::vector<uint16_t> keys;

 private:
  bool typed_ = false;
};

TEST_F(RunTest, OneKeyTypedAheadIsDroppedAndASecondAnswersTheVerdict) {
  for (size_t typed : {1u, 2u}) {
    TypeAheadMachine m;
    ScreenRecorder rec(m);
    Program p(m);
    m.keys.assign(typed, 'k');
    m.press('x', 95);   // answers the verdict when one key was typed ahead
    m.press('y', 96);
    run_on("a\n\fb\n", p);
    const auto* advice = rec.find("  The maximum line length found in the sample is", 7, 13);
    ASSERT_NE(advice, nullptr);
    EXPECT_EQ(advice->tick, typed == 1 ? 95u : 90u) << typed << " typed ahead";
  }
}

}  // namespace
}  // namespace pagetwin
