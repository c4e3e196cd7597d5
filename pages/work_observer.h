// What the analysis and the splitter tell the part that runs them, and what they ask
// of it. The work draws nothing and waits for nothing itself: each call is the
// observer's to show or to answer. The defaults do nothing and never stop the work,
// which is all that a run nobody watches needs.
#pragma once

#include <string>

namespace pagetwin {

class WorkObserver {
 public:
  virtual ~WorkObserver() = default;

  // The page files are open and their pages are about to be written.
  virtual void pages_begin() {}
  // Page `number` (the first is 1) starts, and goes to the page file named `file`.
  virtual void page_started(int /*number*/, const std::string& /*file*/) {}
  // Asked once before every page: true ends the work there, with the pages written
  // so far kept (Esc). The observer may also end the program itself (Ctrl-C, a signal).
  virtual bool should_stop() { return false; }
  // Called now and then inside a long page, where the work cannot stop: an end of
  // the program asked for from outside (a signal) may take effect here.
  virtual void check_interrupt() {}
};

}  // namespace pagetwin
