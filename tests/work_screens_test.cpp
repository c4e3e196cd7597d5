// The windows that the run shows around the analysis: where each stands, its lines,
// whether it opens exploding, the formfeed count's pause, and that each is closed
// with its slot cleared once its step is done.
#include "run/work_screens.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scripted_machine.h"
#include "test_support.h"

namespace pagetwin {
namespace {

using testing_support::ScratchDir;
using testing_support::write_file;

// Keeps every change of the cells, since the analysis draws without waiting, and
// counts the steps of exploding openings.
class WindowWatcher : public ScriptedMachine {
 public:
  void screen_changed() override { frames.push_back(video()); }
  void animation_step() override { ++steps; }
  std::vector<VideoMemory> frames;
  int steps = 0;
};

class WorkScreensTest : public ::testing::Test {
 protected:
  WorkScreensTest() { screen.colours = ColourScheme{1, 0x71, 0x74}; }

  // Loads `bytes` into the sample behind the loading window.
  int load(const std::string& bytes) {
    write_file(dir.file("in.txt"), bytes);
    LineReader input;
    EXPECT_TRUE(input.open(dir.file("in.txt")));
    return load_sample_on_screen(screen, input, sample);
  }
  // True when some frame showed the window of an analysis step: its lines from
  // inside row 1, column 5, and its border from row 8, column 23 to `bottom_row`, 54.
  bool window_shown(const std::vector<std::string>& lines, int bottom_row) const {
    for (const VideoMemory& v : machine.frames) {
      bool all = v.at(8, 23) == Cell{box::top_left, 0x74} && v.at(bottom_row, 54) == Cell{box::bottom_right, 0x74} &&
                 v.at(10, 29).attr == 0x71;
      for (size_t i = 0; i < lines.size(); ++i)
        all = all && screen_row_text(v, 10 + static_cast<int>(i), 29, static_cast<int>(lines[i].size())) == lines[i];
      // The row under the last line is blank to the window's inside edge.
      all = all && screen_row_text(v, 10 + static_cast<int>(lines.size()), 24, 30) == std::string(30, ' ');
      if (all) return true;
    }
    return false;
  }
  // Every window closed, the message slot cleared, and the screen as it was.
  void expect_closed(const VideoMemory& before) const {
    EXPECT_EQ(machine.video().cells, before.cells);
    EXPECT_EQ(screen.kit.open_windows(), 0u);
    EXPECT_EQ(screen.windows.message, nullptr);
  }

  ScratchDir dir;
  WindowWatcher machine;
  ScreenContext screen{machine};
  Sample sample;
};

TEST_F(WorkScreensTest, LoadingShowsItsExplodingWindowWhileLoadingAndClosesIt) {
  const VideoMemory before = machine.video();
  EXPECT_EQ(load("a\n"), 2);
  EXPECT_GT(machine.steps, 0) << "opened without its exploding flag";
  EXPECT_TRUE(window_shown({"Putting first 264", "lines into memory"}, 13));
  expect_closed(before);
}

TEST_F(WorkScreensTest, LoadingWindowIsClosedWhenMemoryRunsOut) {
  const VideoMemory before = machine.video();
  machine.faults.sample_lines = 1;
  EXPECT_EQ(load("a\nb\n"), -1);
  EXPECT_TRUE(window_shown({"Putting first 264", "lines into memory"}, 13));
  expect_closed(before);
}

// The two checking windows: where they stand, their lines, whether they open with
// the exploding flag, and the pause before the formfeed count.
TEST_F(WorkScreensTest, CheckingWindowsShowWhileTheirStepRuns) {
  struct Case {
    const char* name;
    std::function<void(ScreenContext&, const Sample&)> check;
    std::vector<std::string> lines;
    int bottom_row;
    bool exploding;
    uint32_t ticks;
  };
  const Case cases[] = {
      {"formfeeds",
       [](ScreenContext& s, const Sample& loaded) { count_formfeeds_on_screen(s, loaded); },
       {"Checking the sample", "for formfeeds"},
       13,
       false,
       36},
      {"blank lines",
       [](ScreenContext& s, const Sample& loaded) { blank_line_pages_on_screen(s, loaded); },
       {"No formfeeds found.", "Checking the sample", "for blank lines"},
       14,
       true,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load("a\n");
    machine.frames.clear();
    const VideoMemory before = machine.video();
    const int steps_before = machine.steps;
    const uint32_t start = machine.now();
    c.check(screen, sample);
    EXPECT_EQ(machine.now() - start, c.ticks) << "the formfeed count pauses 2 seconds, the other check not at all";
    EXPECT_EQ(machine.steps > steps_before, c.exploding);
    EXPECT_TRUE(window_shown(c.lines, c.bottom_row));
    expect_closed(before);
  }
}

}  // namespace
}  // namespace pagetwin
