// Whole runs of the program on the scripted machine, checked frame by frame.
#include "run/run.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pages/analysis.h"
#include "run/exit_status.h"
#include "scripted_machine.h"
#include "split_test_support.h"
#include "test_support.h"

namespace pagetwin {
namespace {

using testing_support::expect_window;
using testing_support::file_exists;
using testing_support::in_directory;
using testing_support::on_disk;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::ScreenRecorder;
using testing_support::write_file;

constexpr const char* status_line = "                 Press F1 for help, or ESC to end processing";

// The status line's whole row: its text, then blanks.
std::string status_row() { return std::string(status_line) + std::string(80 - std::string(status_line).size(), ' '); }

std::string text_lines(int count, int width) {
  std::string out;
  for (int i = 0; i < count; ++i)
    out += std::string(static_cast<size_t>(width), static_cast<char>('a' + i % 26)) + "\n";
  return out;
}

// The names and sizes of the files in a directory.
std::map<std::string, uintmax_t> directory_listing(const std::filesystem::path& dir) {
  std::map<std::string, uintmax_t> listing;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    listing[entry.path().filename().string()] = entry.is_regular_file() ? entry.file_size() : 0;
  return listing;
}

// Keeps the screen after every step of an exploding opening.
class RunMachine : public ScriptedMachine {
 public:
  using ScriptedMachine::ScriptedMachine;
  void animation_step() override { steps.push_back(video()); }

  // True when an exploding opening grew to the outer edges of the window at (row,
  // col) with this inside size: its last step has the sides in the outer corners.
  bool exploded_to(int row, int col, int width, int height) const {
    for (const VideoMemory& v : steps)
      if (v.at(row, col).ch == box::vertical && v.at(row + height + 1, col + width + 1).ch == box::vertical)
        return true;
    return false;
  }
  std::vector<VideoMemory> steps;
};

class RunTest : public ::testing::Test {
 protected:
  RunTest() { fill_user_screen(machine); }

  static void fill_user_screen(ScriptedMachine& m) {
    for (int r = 0; r < VideoMemory::rows; ++r)
      for (int c = 0; c < VideoMemory::cols; ++c)
        m.video().at(r, c) = Cell{static_cast<uint8_t>('!' + (r * 7 + c) % 90), 0x07};
    m.video().cursor = HardwareCursor{17, 4, true};
  }

  // Runs the whole program in the scratch directory.
  int run(const std::vector<std::string>& args, ScriptedMachine& m) {
    int status = -1;
    in_directory(dir.path(), [&] { status = run_program(m, args); });
    return status;
  }
  int run(const std::vector<std::string>& args) { return run(args, machine); }

  // Runs the sequence in the scratch directory, keeping the program for inspection.
  int run_with(Program& p, const std::vector<std::string>& args) {
    int status = -1;
    in_directory(dir.path(), [&] { status = run_sequence(p, args); });
    return status;
  }
  // The same on a file, named by the first argument, with the given bytes.
  // clang-format off
  int run_on(const std::string& bytes, Program& p, const std::vector<std::string>& args = {"input.txt"}) {
    write_file(dir.file(args[0]), bytes);
    return run_with(p, args);
  }
  // For a case of its own: the page files of input.txt that a case before left,
  // which may end part-way through a page and would not be appended to, are removed.
  void remove_page_files() {
    std::filesystem::remove(dir.file("INPUT.1ST"));
    std::filesystem::remove(dir.file("INPUT.2ND"));
  }

  ScratchDir dir;
  RunMachine machine;
  ScreenRecorder recorder{machine};
};

TEST_F(RunTest, NoArgumentShowsBannerUsageAndClosingBoxThenGivesTheScreenBack) {
  const VideoMemory user = machine.video();
  EXPECT_EQ(run({}), exit_code(ExitStatus::screen_run_ended));

  const auto* banner = recorder.find("P A G E T W I N", 7, 30);
  const auto* usage = recorder.find("The program requires the name of an ASCII text", 9, 18);
  const auto* closing = recorder.find("PAGETWIN", 9, 35);
  ASSERT_TRUE(banner && usage && closing);
  EXPECT_EQ(banner->tick, 0u);
  EXPECT_EQ(usage->tick, 54u);
  EXPECT_EQ(closing->tick, 54u + 144u);
  EXPECT_EQ(machine.now(), 54u + 144u + 36u);
  EXPECT_EQ(usage->row(13, 22, 23), "PAGETWIN <filename.ext>");
  EXPECT_EQ(usage->video.at(7, 14), (Cell{box::top_left, 0x74}));
  EXPECT_EQ(usage->video.at(18, 67), (Cell{box::bottom_right, 0x74}));
  EXPECT_EQ(closing->video.at(7, 27), (Cell{box::top_left, 0x71}));
  EXPECT_EQ(closing->video.at(15, 53), (Cell{box::bottom_right, 0x71}));
  EXPECT_TRUE(machine.exploded_to(7, 14, 52, 10)) << "usage message";
  EXPECT_TRUE(machine.exploded_to(7, 27, 25, 7)) << "closing box";
  EXPECT_FALSE(machine.exploded_to(5, 24, 29, 11)) << "the banner opens plainly";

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
  EXPECT_EQ(banner->row(24), status_row());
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

TEST_F(RunTest, MainTitleBrightWriteGivesTheBorderAttributeBack) {
  Program p(machine);
  std::vector<uint16_t> border_attrs;  // the main window's, at every wait while it is open
  machine.on_wait = [&, record = machine.on_wait](ScriptedMachine& m) {
    record(m);
    if (p.screen.kit.open_windows() >= 2) border_attrs.push_back(p.screen.windows.main->border_attr);
  };
  // clang-format on
  run_with(p, {});
  ASSERT_FALSE(border_attrs.empty());
  for (uint16_t attr : border_attrs) EXPECT_EQ(attr, 0x1B);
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

TEST_F(RunTest, NameThatCannotBeOpenedShowsItsMessageAndWhyForFiveSeconds) {
  write_file(dir.file("other.txt"), "kept\n");
  write_file(dir.file("locked.txt"), "kept\n");
  std::filesystem::permissions(dir.file("locked.txt"), std::filesystem::perms::none);
  const bool root = geteuid() == 0;  // root reads a file whatever its mode
  const auto listing = directory_listing(dir.path());
  struct Case {
    std::string name;
    std::string reason;
  };
  const Case cases[] = {
      {"missing.txt", "No such file or directory."},
      {".", "Is a directory."},
      {"/dev/null", "Not a regular file."},
      {"locked.txt", "Permission denied."},
  };
  for (const Case& c : cases) {
    if (root && c.name == "locked.txt") continue;
    SCOPED_TRACE(c.name);
    RunMachine m;
    ScreenRecorder rec(m);
    EXPECT_EQ(run({c.name}, m), exit_code(ExitStatus::screen_run_ended));
    const auto* message = rec.find("file to print.  The file you specified couldn't", 10, 17);
    const auto* closing = rec.find("PAGETWIN", 9, 35);
    ASSERT_TRUE(message && closing);
    EXPECT_EQ(message->tick, 54u);
    EXPECT_EQ(closing->tick, 54u + 90u);
    EXPECT_EQ(message->row(11, 17, 10), "be opened.");
    EXPECT_EQ(message->row(12, 17, 50), c.reason + std::string(50 - c.reason.size(), ' '));
    EXPECT_EQ(message->video.at(7, 13), (Cell{box::top_left, 0x74}));
    EXPECT_EQ(message->video.at(14, 68), (Cell{box::bottom_right, 0x74}));
    EXPECT_TRUE(m.exploded_to(7, 13, 54, 6));
    EXPECT_EQ(rec.find_anywhere("The maximum line length"), nullptr);
    // Nothing is written: the directory holds what it held before the run.
    EXPECT_EQ(directory_listing(dir.path()), listing);
  }
  std::filesystem::permissions(dir.file("locked.txt"), std::filesystem::perms::owner_all);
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
  EXPECT_EQ(run({}), exit_code(ExitStatus::screen_not_started));
  for (const Cell& cell : machine.video().cells) ASSERT_EQ(cell, (Cell{' ', 0x07}));
  EXPECT_EQ(machine.video().cursor.row, 0);
  EXPECT_EQ(machine.video().cursor.col, 0);
  EXPECT_FALSE(machine.user_screen_restored());
}

// A second argument selects the BIOS path and changes nothing that is shown; further
// arguments are ignored. Checked on a name that cannot be opened and on a whole run.
TEST_F(RunTest, SecondAndFurtherArgumentsGiveTheSameScreens) {
  write_file(dir.file("input.txt"), text_lines(100, 30));
  for (const std::string name : {"missing.txt", "input.txt"}) {
    SCOPED_TRACE(name);
    const std::vector<std::vector<std::string>> command_lines = {
        {name}, {name, "bios"}, {name, "bios", "more"}, {name, "", "x", "y"}};
    std::vector<ScreenRecorder::Frame> first_frames;
    for (const auto& args : command_lines) {
      SCOPED_TRACE(args.size());
      ScriptedMachine m;
      fill_user_screen(m);
      ScreenRecorder rec(m);
      m.press('x', 91);  // the verdict and the advice, on the whole run
      m.press('x', 92);
      EXPECT_EQ(run(args, m), exit_code(ExitStatus::screen_run_ended));
      EXPECT_EQ(m.output_method(), args.size() >= 2 ? 0 : 1);
      if (first_frames.empty()) {
        first_frames = rec.frames;
        continue;
      }
      ASSERT_EQ(rec.frames.size(), first_frames.size());
      for (size_t i = 0; i < rec.frames.size(); ++i) {
        EXPECT_EQ(rec.frames[i].video.cells, first_frames[i].video.cells) << "frame " << i;
        EXPECT_EQ(rec.frames[i].tick, first_frames[i].tick) << "frame " << i;
      }
    }
  }
}

TEST_F(RunTest, PageFilesAreNamedAfterTheUpperCasedBaseName) {
  struct Case {
    std::string typed, odd;
  };
  const Case cases[] = {
      {"lower.txt", "LOWER.1ST"},
      {"MiXed.Txt", "MIXED.1ST"},
      {"caf\xC3\xA9.t\xE4t", "CAF\xC3\xA9.1ST"},  // bytes outside ASCII stay as they are
  };
  for (const Case& c : cases) {
    ScriptedMachine m;
    Program p(m);
    m.press('x', 91);
    m.press('x', 92);
    EXPECT_EQ(run_on("a\n", p, {c.typed}), exit_code(ExitStatus::screen_run_ended));
    EXPECT_TRUE(file_exists(dir.file(c.odd))) << c.typed;
    EXPECT_EQ(p.run.typed_name, c.typed);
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
    int lines_per_page;  // from a run that starts with 0
    uint16_t key;
  };
  const std::vector<Case> cases = {
      {"few formfeeds", few, 4, 9, 13, "  The file appears to have formfeeds in it.  This", 0, 0, key::esc},
      {"enough formfeeds", "a\n\fb\nc\n", 7, 9, 7, "  The file appears to have formfeeds in it.  This", 3, 0, 'x'},
      {"blank lines every 66", text_lines(20, 30), 7, 9, 7, "  The file appears to have no formfeeds in it.  It has", 1,
       0, key::esc},
      {"no structure", text_lines(100, 30), 2, 9, 18, "  The file appears to be organized without either ", 2, 58,
       key::enter},
  };
  for (const Case& c : cases) {
    remove_page_files();
    ScriptedMachine m;
    ScreenRecorder rec(m);
    Program p(m);
    p.run.lines_per_page = 0;
    m.press(c.key, 91);  // the verdict window opens at tick 90
    m.press(c.key, 92);
    EXPECT_EQ(run_on(c.bytes, p), exit_code(ExitStatus::screen_run_ended)) << c.name;
    const auto* verdict = rec.find(c.first_line, c.row + 2, c.col + 3);
    ASSERT_NE(verdict, nullptr) << c.name;
    EXPECT_EQ(verdict->tick, 90u) << c.name;
    EXPECT_EQ(verdict->video.at(c.row, c.col), (Cell{box::top_left, 0x74})) << c.name;
    EXPECT_EQ(verdict->video.at(c.row + c.height + 1, c.col + 61), (Cell{box::bottom_right, 0x74})) << c.name;
    EXPECT_EQ(verdict->video.at(c.row + 2, c.col + 3).attr, 0x71) << c.name;
    EXPECT_EQ(static_cast<int>(p.run.layout), c.layout) << c.name;
    EXPECT_EQ(p.run.lines_per_page, c.lines_per_page) << c.name;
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
  expect_window(verdict->video, 2, 9, 60, 18,
                {"", "    The file appears to be organized without either ",
                 "    forced formfeeds, or blanks between pages.  In other",
                 "    words, if you printed this using a normal DOS COPY ",
                 "    or PRINT command, it would come out in one unbroken",
                 "    strip, with the only possible breaks between pages ",
                 "    decided on by your printer - and most printers do", "    not necessarily provide those breaks.",
                 "", "    Pagetwin will set 58 lines to each page and", "    insert page numbers.", "",
                 "    Press: any key to proceed."});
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
    remove_page_files();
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
    EXPECT_EQ(p.run.gutter, std::string(static_cast<size_t>(c.gutter), ' '));
    EXPECT_EQ(advice->row(5 + c.height - 1, 23, 30), "  Press any key to continue...");
  }
}

// A window that is closed leaves its slot empty, and the pitch advice is a message
// like the verdict: while it waits, it is the message slot's and the progress box's
// slot is empty. At the end of the run every slot is empty.
TEST_F(RunTest, ClosedWindowsLeaveTheirSlotsAndTheAdviceIsAMessage) {
  ScriptedMachine m;
  Program p(m);
  const WindowSlots& slots = p.screen.windows;
  std::vector<std::string> waits;  // the slots at each wait for a key, which its bell tells from a pause
  int answered = 0;
  m.on_wait = [&](ScriptedMachine& sm) {
    if (sm.bells() == answered) return;
    ++answered;
    const bool advice = screen_row_text(sm.video(), 7, 13, 48) == "  The maximum line length found in the sample is";
    waits.push_back(std::string(advice ? "advice" : "verdict") +
                    (p.screen.kit.topmost() == slots.message ? " in the message slot" : " elsewhere") +
                    (slots.progress == nullptr ? "" : ", the progress slot set"));
    sm.press(key::enter, sm.now());
  };
  EXPECT_EQ(run_on("short\n", p), exit_code(ExitStatus::screen_run_ended));
  EXPECT_EQ(waits, (std::vector<std::string>{"verdict in the message slot", "advice in the message slot"}));
  EXPECT_EQ(p.screen.kit.open_windows(), 0u);
  EXPECT_EQ(slots.status, nullptr);
  EXPECT_EQ(slots.main, nullptr);
  EXPECT_EQ(slots.message, nullptr);
  EXPECT_EQ(slots.progress, nullptr);
}

// Types its keys once the given text shows on the screen at (row, col): keys that
// come at a chosen point of the run, whatever its tick.
class KeysOnScreenText : public ScriptedMachine {
 public:
  KeysOnScreenText(int row, int col, std::string text, std::vector<uint16_t> keys)
      : row_(row), col_(col), text_(std::move(text)), keys_(std::move(keys)) {}
  bool key_waiting() override {
    if (!typed_ && screen_row_text(video(), row_, col_, static_cast<int>(text_.size())) == text_) {
      typed_ = true;
      for (uint16_t k : keys_) press(k, now());
    }
    return ScriptedMachine::key_waiting();
  }

 private:
  int row_, col_;
  std::string text_;
  std::vector<uint16_t> keys_;
  bool typed_ = false;
};

TEST_F(RunTest, OneKeyTypedAheadIsDroppedAndASecondAnswersTheVerdict) {
  // The keys arrive while the verdict window opens, after the analysis' pause.
  for (size_t typed : {1u, 2u}) {
    KeysOnScreenText m(9, 12, "  The file appears ", std::vector<uint16_t>(typed, 'k'));
    ScreenRecorder rec(m);
    Program p(m);
    m.press('x', 95);  // answers the verdict when one key was typed ahead
    m.press('y', 96);
    run_on("a\n\fb\n", p);
    const auto* advice = rec.find("  The maximum line length found in the sample is", 7, 13);
    ASSERT_NE(advice, nullptr);
    EXPECT_EQ(advice->tick, typed == 1 ? 95u : 90u) << typed << " typed ahead";
  }
}

TEST_F(RunTest, MemoryRunningOutWhileSamplingGivesClassOneAndTheRunGoesOn) {
  // Lines of 100 characters would give class 3; with the sample cut short after three
  // lines, load_sample's -1 is classed 1: a 12-space gutter; the advice after the
  // split fits the lines written, 112 columns with the gutter, at 17 pitch.
  Program p(machine);
  machine.faults.sample_lines = 3;
  machine.press('x', 91);
  machine.press('x', 92);
  const std::string input = text_lines(10, 100);
  EXPECT_EQ(run_on(input, p), exit_code(ExitStatus::screen_run_ended));
  EXPECT_EQ(p.run.line_length_class, 1);
  EXPECT_EQ(p.run.gutter, std::string(12, ' '));
  // The empty rest of the sample passes the blank-line test.
  EXPECT_NE(recorder.find("  The file appears to have no formfeeds in it.  It has", 9, 12), nullptr);
  const auto* advice = recorder.find("  A line further on in the file is longer than any", 7, 13);
  ASSERT_NE(advice, nullptr);
  EXPECT_EQ(advice->row(9, 13, 41), "  Line 1 is 112 columns wide on its page.");
  EXPECT_EQ(advice->row(10, 13, 46), "  Print both files at 17 characters per inch  ");
  EXPECT_NE(recorder.find("PAGETWIN", 9, 35), nullptr);
  // The splitter reads the whole input again: every line, behind the gutter.
  std::string odd;
  for (size_t at = 0; at < input.size(); at += 101) odd += std::string(12, ' ') + input.substr(at, 101);
  EXPECT_EQ(read_file(dir.file("INPUT.1ST")), on_disk(odd));
}

TEST_F(RunTest, EscWhilePagesAreWrittenEndsTheRunWithItsWindowsOnTheScreen) {
  const std::string first_title = " Writing Page 1 in INPUT.1ST ";
  KeysOnScreenText m(9, 26, first_title, {key::esc});  // waiting from the second page's start
  fill_user_screen(m);
  ScreenRecorder rec(m);
  Program p(m);
  m.press('x', 91);  // answers the no-structure verdict
  const std::string input = text_lines(200, 30);
  EXPECT_EQ(run_on(input, p), exit_code(ExitStatus::screen_run_ended));

  const std::string gutter(12, ' ');
  std::string page1;
  for (size_t at = 0; at < 58 * 31; at += 31) page1 += gutter + input.substr(at, 31);
  page1 += "\n\n" + gutter + "Page 1\n\n\n\n\n\n";
  EXPECT_EQ(read_file(dir.file("INPUT.1ST")), on_disk(page1));
  EXPECT_EQ(read_file(dir.file("INPUT.2ND")), "");
  EXPECT_EQ(read_file(dir.file("input.txt")), input);

  // No advice and no closing box; the kit is not shut down.
  EXPECT_EQ(m.bells(), 1) << "only the verdict waited for a key";
  EXPECT_EQ(rec.find_anywhere("The maximum line length"), nullptr);
  EXPECT_EQ(rec.find("PAGETWIN", 9, 35), nullptr);
  EXPECT_EQ(m.keys_left(), 0u);
  EXPECT_FALSE(m.user_screen_restored());
  ASSERT_EQ(p.screen.kit.open_windows(), 3u);
  EXPECT_EQ(p.screen.kit.topmost(), p.screen.windows.progress);

  // The progress box on the main window and the status line.
  const VideoMemory& v = m.video();
  EXPECT_EQ(screen_row_text(v, 9, 26, 29), first_title);
  EXPECT_EQ(v.at(9, 26).attr, 0x7C);
  EXPECT_EQ(v.at(9, 20), (Cell{box::top_left, 0x74}));
  EXPECT_EQ(v.at(10, 59), (Cell{box::bottom_right, 0x74}));
  EXPECT_EQ(screen_row_text(v, 0, 35, 10), " Pagetwin ");
  EXPECT_EQ(v.at(0, 0), (Cell{box::top_left, 0x1B}));
  EXPECT_EQ(v.at(23, 79), (Cell{box::bottom_right, 0x1B}));
  EXPECT_EQ(v.at(5, 5), (Cell{' ', 0x1F}));
  EXPECT_EQ(screen_row_text(v, 24, 0, 80), status_row());
}

}  // namespace
}  // namespace pagetwin
