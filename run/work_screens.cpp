#include "run/work_screens.h"

#include <charconv>

#include "run/layouts.h"
#include "run/run_screens.h"
#include "run/split_failures.h"
#include "screen/keyboard.h"

namespace pagetwin {

using namespace run_screens;

void ScreenObserver::pages_begin() {
  s_.windows.progress =
      s_.kit.wn_open(WindowStyle::bordered, 9, 20, 38, 0, s_.colours.window_attr, s_.colours.border_attr);
  box_opened_ = true;
}

void ScreenObserver::page_started(int number, const std::string& file) {
  // Room for any 32-bit int, at most 11 characters with its sign, so the conversion can't fail and
  // its error code is not read.
  char digits[16];
  const auto converted = std::to_chars(digits, digits + sizeof digits, number);
  title_.assign(" Writing Page ");
  title_.append(digits, converted.ptr);
  title_.append(" in ");
  title_.append(file);
  title_.push_back(' ');
  // The kit leaves the border as it was when the title is wider than the box.
  bright_title(s_.kit, s_.windows.progress, title_);
}

// A key other than Esc or Ctrl-C is taken and lost here, F1 included.
bool ScreenObserver::should_stop() { return poll_abort_key(s_); }

void ScreenObserver::check_interrupt() { s_.machine.check_interrupt(); }

int load_sample_on_screen(ScreenContext& s, LineReader& input, Sample& sample) {
  s.windows.message = open_screen(s.kit, loading_sample_window, s.colours);
  const int longest = load_sample(input, sample, s.machine.fault_plan());
  close_window(s.kit, s.windows.message);
  return longest;
}

FormfeedVerdict count_formfeeds_on_screen(ScreenContext& s, const Sample& sample) {
  s.windows.message = open_screen(s.kit, checking_formfeeds_window, s.colours);
  // The window stands for 2 seconds before the count, so that it can be read: Esc,
  // or F1 after the help, ends the pause early.
  pause_seconds(s, 2);
  const FormfeedVerdict verdict = formfeed_verdict(sample);
  close_window(s.kit, s.windows.message);
  return verdict;
}

bool blank_line_pages_on_screen(ScreenContext& s, const Sample& sample) {
  s.windows.message = open_screen(s.kit, checking_blank_lines_window, s.colours);
  const bool verdict = blank_line_verdict(sample);
  close_window(s.kit, s.windows.message);
  return verdict;
}

SplitOutcome split_on_screen(ScreenContext& s, const SplitRequest& request) {
  use_message_pair(s.colours);
  ScreenObserver observer(s);
  SplitOutcome outcome = split_pages(observer, request);
  s.machine.set_before_stop({});  // the split's page files are closed: nothing to flush
  // The message stands over the box, as it did while the files were being closed.
  if (outcome.result == SplitResult::failed) show_split_failure(s, outcome);
  if (observer.box_opened() && outcome.result != SplitResult::escaped) close_window(s.kit, s.windows.progress);
  return outcome;
}

void show_over_sheet(ScreenContext& s, const FormfeedPageLengths& lengths, bool chosen) {
  const OverSheetRows rows = over_sheet_rows(lengths, chosen);
  WindowHandle& slot = s.windows.message;
  slot = open_screen(s.kit, run_screens::over_sheet_window, s.colours);
  int row = run_screens::over_sheet_detail_row;
  for (const std::string* text : {&rows.longest, &rows.remedy, &rows.chosen})
    if (!text->empty()) s.kit.wn_puts(slot, row++, run_screens::advice_detail_col, *text);
  wait_key(s);
  close_window(s.kit, slot);
}

}  // namespace pagetwin
