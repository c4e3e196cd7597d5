// What the analysis and the splitter tell the part that runs them, and what they ask
// of it. The work draws nothing and waits for nothing itself: each call is the
// observer's to show or to answer. The defaults do nothing and never stop the work,
// which is all that a run nobody watches needs.
#pragma once

#include <functional>
#include <string>

namespace pagetwin {

class WorkObserver {
 public:
  virtual ~WorkObserver() = default;

  // The page files are open and their pages are about to be written.
  virtual void pages_begin() {}
  // Given once the page files are open: `flush` puts every page written so far into
  // the page files on disk. The observer may call it between pages (before the
  // process stops, say) until the work returns, and never after.
  virtual void pages_flushable(std::function<void()> /*flush*/) {}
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
