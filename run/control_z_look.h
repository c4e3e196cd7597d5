// The look for a Ctrl-Z that ends the input early, taken on a thread of its own while
// the full-screen run waits for a key, so that the notice can come before the pages
// are written without the run reading its input a second time while the user waits.
#pragma once

#include <optional>
#include <string>
#include <thread>

#include "platform/line_reader.h"

namespace pagetwin {

class ControlZLook {
 public:
  // Starts looking through the file at `path`. The thread takes no signal: they
  // stay the run's. Where no thread can be started, cut() looks itself.
  explicit ControlZLook(const std::string& path);
  // An early end of the run stops the look at its next block (the thread's stop).
  ~ControlZLook() = default;
  ControlZLook(const ControlZLook&) = delete;
  ControlZLook& operator=(const ControlZLook&) = delete;

  // What the look found, once it has ended: the Ctrl-Z that cuts the file, or none.
  std::optional<ControlZCut> cut();

 private:
  std::string path_;
  std::optional<ControlZCut> cut_;
  bool looked_ = false;  // by the thread, or by cut() itself
  std::jthread thread_;
};

}  // namespace pagetwin
