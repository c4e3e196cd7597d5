// What the print flow's parts share: the flow's state, handed to each part, and
// the windows every part may show (messages, the job's progress).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "print/job_monitor.h"
#include "print/print_pass.h"
#include "print/print_request.h"
#include "print/print_screens.h"
#include "print/print_service.h"
#include "print/sheet_stream.h"
#include "screen/screen_context.h"

namespace pagetwin {

struct Flow {
  ScreenContext& s;
  PrintService& service;
  const PrintRequest& request;
  std::string printer;
  Media media;
  JobOptions options;
  PaperPath path;
  bool raw = false;  // the queue passes the bytes on unchanged
  PaperHandling handling;
  bool confirmed = false;  // the summary was answered: a pass that goes missing now can be printed again
  bool duplex = false;     // the printer prints both sides itself: one job, no turning
  bool escaped = false;    // Esc was pressed while a call waited on the server
  // How the printer's sheets are drawn; none: it gets the page files' text.
  std::optional<SheetSpec> sheets = std::nullopt;
};

// Whether Esc gave up the last call to the server; it counts as taken.
bool took_escape(Flow& f);

// While it lives, the server's waits ask here every tick or so: a server that is
// slow to answer never holds up the keys, and an exit signal or Ctrl-C ends the run
// from its wait.
class KeysWhileWaiting {
 public:
  explicit KeysWhileWaiting(Flow& f);
  ~KeysWhileWaiting();
  KeysWhileWaiting(const KeysWhileWaiting&) = delete;
  KeysWhileWaiting& operator=(const KeysWhileWaiting&) = delete;

 private:
  PrintService& service_;
};

inline constexpr std::string_view cancelled_reason = "You cancelled it with Esc.";

// Keeps the command that prints the missing pass, for the terminal after the run.
void note_recovery(Flow& f, Pass pass);

// A message window with its name, reason and missing-pass rows; waits for a key.
// `unconfirmed`: the pass's job was sent whole, and the server then gave no answer.
// The command that prints the missing pass is given once printing began, or where
// `reprint` asks for it.
void show_message(Flow& f, const MessageWindow& window, std::string_view name, std::string_view reason, Pass pass,
                  bool unconfirmed = false, bool reprint = false);

// A call to the server that failed: its window with the server's words, or the
// cancel window where Esc gave the call up.
void show_call_failure(Flow& f, const MessageWindow& window, const std::string& error, Pass pass);

// A window of fixed text that waits for a key, with `line` on `row` where given;
// false for Esc.
bool show_and_wait(Flow& f, const MessageWindow& window, int16_t row = 0, std::string_view line = {});

// Waits for Enter (true) or Esc (false); other keys are dropped.
bool enter_or_escape(ScreenContext& s);

// Waits about `seconds` on the machine's clock, idling between its ticks; the
// seconds that passed, or nothing when Esc came. Ctrl-C ends the program as at
// every other poll.
std::optional<double> idle_seconds(ScreenContext& s, double seconds);

// Runs one job under its progress window and, where it did not print, says why;
// true when it printed.
bool run_job(Flow& f, const PassJob& pass_job);

}  // namespace pagetwin
