// The windows the run shows around the work, and the observer that hands the work's
// calls to the screen: the analysis's windows, the progress box with the title of
// every page, Esc at a page start, the pause before the formfeed count, and the message of a
// split that failed. The work itself draws nothing.
#pragma once

#include <string>

#include "pages/analysis.h"
#include "pages/split.h"
#include "pages/work_observer.h"
#include "screen/screen_context.h"

namespace pagetwin {

class ScreenObserver : public WorkObserver {
 public:
  explicit ScreenObserver(ScreenContext& s) : s_(s) {}
  // The machine no longer flushes the work's page files before a stop.
  ~ScreenObserver() override { s_.machine.set_before_stop({}); }
  ScreenObserver(const ScreenObserver&) = delete;
  ScreenObserver& operator=(const ScreenObserver&) = delete;

  // Opens the progress box in the progress slot, with the current pair.
  void pages_begin() override;
  // A stop of the process (Ctrl-Z) comes between pages, at should_stop: the machine
  // puts the pages written so far on disk first, so that they are whole while stopped.
  void pages_flushable(std::function<void()> flush) override { s_.machine.set_before_stop(std::move(flush)); }
  // Writes " Writing Page N in FILE " into the box's border as a bright write.
  void page_started(int number, const std::string& file) override;
  // Takes one waiting key, if any: Esc stops the work; Ctrl-C ends the program.
  bool should_stop() override;
  void check_interrupt() override;

  bool box_opened() const { return box_opened_; }

 private:
  ScreenContext& s_;
  bool box_opened_ = false;
  std::string title_;  // kept so that building a page's title allocates nothing
};

// The analysis's steps, each behind its window in the message slot, which is closed
// again when the step is done.
int load_sample_on_screen(ScreenContext& s, LineReader& input, Sample& sample);
FormfeedVerdict count_formfeeds_on_screen(ScreenContext& s, const Sample& sample);
bool blank_line_pages_on_screen(ScreenContext& s, const Sample& sample);

// The split of `request` with the message pair: the progress box while the pages
// are written and, when a file could not be used, its message window, which waits
// for a key. The box is closed at the end, unless Esc stopped the split: the run
// then ends at once with the box on the screen.
SplitOutcome split_on_screen(ScreenContext& s, const SplitRequest& request);

// Formfeed pages longer than a sheet, with the longest, the lines per inch that fit
// it (or the layout that does), and for a chosen layout that no formfeed ends them
// within a sheet: a message that waits for a key.
void show_over_sheet(ScreenContext& s, const FormfeedPageLengths& lengths, bool chosen);

}  // namespace pagetwin
