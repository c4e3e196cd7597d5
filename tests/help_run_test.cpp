// The help inside whole runs: F1 in a pause opens the help menu over the run's
// windows, with the help files the build ships.
#include <gtest/gtest.h>

#include "run/run.h"
#include "scripted_machine.h"
#include "test_support.h"

namespace pagetwin {
namespace {

using testing_support::in_directory;
using testing_support::ScratchDir;
using testing_support::ScreenRecorder;

std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text.erase(0, text.find_first_not_of(' '));
}

// What a frame shows on top: a help topic, the help menu with its bar, or the run's windows.
std::string describe(const ScreenRecorder::Frame& f) {
  const VideoMemory& v = f.video;
  if (v.at(24, 0) == Cell{box::bottom_left, 0x17}) return "topic: " + trimmed(f.row(1, 1, 78));
  if (f.row(5, 5, 20) == "        Quick - Help") {
    for (int r = 7; r <= 10; ++r)
      if (v.at(r, 8).attr == 0x17) return "menu: " + trimmed(f.row(r, 8, 21));
    return "menu without a bar";
  }
  if (f.row(7, 30, 15) == "P A G E T W I N") return "banner";
  if (f.row(9, 18, 20) == "The program requires") return "usage";
  if (f.row(9, 35, 8) == "PAGETWIN") return "closing";
  return "other";
}

TEST(HelpRun, F1DuringTheBannerShowsTheHelpAndTheRunGoesOn) {
  ScratchDir cwd;
  ScriptedMachine machine;
  for (Cell& cell : machine.video().cells) cell = Cell{'.', 0x07};
  const VideoMemory user = machine.video();
  ScreenRecorder recorder(machine);
  machine.press(key::f1, 10);
  machine.press_all({key::enter, key::pgdn, key::pgup, key::esc,  // a topic forward and back, left with Esc
                     key::down, key::esc},                        // the menu, then leave it
                    10);
  int status = -1;
  in_directory(cwd.path(), [&] { status = run_program(machine, {}, ProgramConfig{PAGETWIN_BUILD_DATA_DIR}); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(machine.keys_left(), 0u);
  EXPECT_TRUE(machine.standard_output().empty());

  std::vector<std::string> seen;
  for (const auto& frame : recorder.frames)
    if (seen.empty() || seen.back() != describe(frame)) seen.push_back(describe(frame));
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "banner",
                      "menu: _ General Information",
                      "topic: GENERAL INFORMATION",
                      "topic: GENERAL INFORMATION: THE RUN",
                      "topic: GENERAL INFORMATION",
                      "menu: _ General Information",
                      "menu: _ Testing the File",
                      "usage",
                      "closing",
                  }));

  // The menu stands over the banner; the rest of the banner and the status line show beside it.
  const ScreenRecorder::Frame* menu = recorder.find("        Quick - Help", 5, 5);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->tick, 10u);
  EXPECT_EQ(menu->row(7, 37, 8), " T W I N");
  // Row 5: the menu's right side, then the rest of the banner's top border.
  EXPECT_EQ(menu->row(5, 36, 19), "\xBA" + std::string(17, '\xCD') + "\xBB");
  EXPECT_EQ(trimmed(menu->row(24)), "Press F1 for help, or ESC to end processing");

  // A topic's first screen: text in 0x17, the prompt on row 22 of the window in 0x1F.
  const ScreenRecorder::Frame* topic = nullptr;
  for (const auto& frame : recorder.frames)
    if (describe(frame) == "topic: GENERAL INFORMATION") topic = topic != nullptr ? topic : &frame;
  ASSERT_NE(topic, nullptr);
  EXPECT_EQ(trimmed(topic->row(23, 1, 78)), "Esc to quit help, PgUp for previous screen, any other key to continue...");
  EXPECT_EQ(topic->video.at(23, 2).attr, 0x1F);
  EXPECT_EQ(topic->video.at(1, 30).attr, 0x17);

  // Leaving the menu ended the banner's pause at once: the usage message came at tick 10.
  const ScreenRecorder::Frame* usage = recorder.find("The program requires", 9, 18);
  ASSERT_NE(usage, nullptr);
  EXPECT_EQ(usage->tick, 10u);
  EXPECT_EQ(machine.video().cells, user.cells);
}

}  // namespace
}  // namespace pagetwin
