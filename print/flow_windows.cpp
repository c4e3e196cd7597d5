/*
 * Puts the print flow's progress and messages on the screen and turns the outcome of one job into
 * the window that explains it. run_job hands a ProgressWindow to monitor_job, which calls back as
 * the job is created, sent, followed and ended; the last of these calls closes the progress window
 * before a message window opens. Esc arrives in two ways: the polls between pages and between
 * questions report it at once, while a press during a server call is kept in Flow::escaped until
 * took_escape collects it.
 */
#include "print/flow_windows.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "print/print_text.h"
#include "print/reprint_command.h"
#include "screen/keyboard.h"

namespace pagetwin {

namespace {

using namespace print_screens;

// The machine's tick word changes about 18.2 times a second.
constexpr double ticks_a_second = 18.2;
// Rounds to the nearest whole tick: the monitor's 0.5 s poll is 9.1 ticks and becomes 9.
int ticks_in(double seconds) { return static_cast<int>(std::lround(seconds * ticks_a_second)); }

// The line that says which passes are missing, in `room` columns: long file names
// are cut, each to its share of what the words leave, never the line.
std::string missing_text(const Flow& f, Pass pass, bool unconfirmed, size_t room) {
  const std::string odd_name = file_part(f.request.odd_file), even_name = file_part(f.request.even_file);
  const auto line = [&](std::string_view a, std::string_view b, std::string_view c) {
    const size_t words = a.size() + b.size() + c.size();
    // The names halve what the words leave, and each gets at least 4 columns however narrow the
    // room. "Not printed: ", " (fronts), " and " (backs)." take 33 columns, so a room of 60 gives
    // each name 13.
    const size_t share = std::max<size_t>(room > words ? (room - words) / 2 : 0, 4);
    return std::string(a) + fitted(odd_name, share) + std::string(b) + fitted(even_name, share) + std::string(c);
  };
  switch (pass) {
    // The fronts go first: while they are missing the backs are too, whereas a missing backs pass
    // means that the fronts are done.
    case Pass::fronts:
      if (unconfirmed) return line("Unconfirmed: ", ". Not printed: ", ".");
      return line("Not printed: ", " (fronts), ", " (backs).");
    case Pass::backs:
      if (unconfirmed) return line("Printed: ", " (fronts). Unconfirmed: ", ".");
      return line("Printed: ", " (fronts). Not printed: ", ".");
    case Pass::test: return "The test sheet is not printed, nor are the page files.";
    case Pass::unwritten: return "No page files were written, and nothing was printed.";
    case Pass::none: break;
  }
  return {};
}

const char* state_text(JobState state) {
  switch (state) {
    case JobState::pending: return "waiting for the printer";
    case JobState::held: return "held by the server";
    case JobState::processing: return "printing";
    case JobState::stopped: return "stopped";
    case JobState::cancelled: return "cancelled";
    case JobState::aborted: return "given up";
    case JobState::completed: return "printed";
  }
  return "";
}

// The progress window: it observes the monitor, draws what it is told and waits
// between the server's answers with an eye on Esc.
class ProgressWindow : public JobObserver {
 public:
  // Only references are kept, so the flow and the job must outlive the window. Nothing is drawn
  // before created() runs, so a job refused at its creation never opens it.
  ProgressWindow(Flow& f, const PassJob& pass_job) : f_(f), pass_job_(pass_job) {}
  // Closed on every way out but an early end of the program (Ctrl-C, a signal),
  // whose screen stays as that end left it.
  ~ProgressWindow() override {
    if (!open_ || std::uncaught_exceptions() > 0) return;
    close();
  }
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  // Runs twice on a normal end, from ended() and then from the destructor; `open_` makes the
  // second call do nothing.
  void close() {
    if (!open_) return;
    close_window(f_.s.kit, f_.s.windows.progress);
    open_ = false;
  }

  void created(int job) override {
    ScreenContext& s = f_.s;
    use_message_pair(s.colours);
    s.windows.progress = open_screen(s.kit, progress_window, s.colours);
    open_ = true;
    bright_title(s.kit, s.windows.progress, progress_title);
    put(progress_what_row, pass_job_.what);
    put(progress_where_row, "on " + f_.printer);
    job_name_ = "Job " + std::to_string(job) + ": ";
  }
  bool sending(int, int64_t done, int64_t pages) override {
    f_.s.machine.check_interrupt();
    // False makes the monitor stop sending and cancel the job.
    if (poll_abort_key(f_.s)) return false;
    put(progress_state_row, job_name_ + "sending page " + std::to_string(done + 1) + " of " + std::to_string(pages));
    return true;
  }
  // Collects an Esc that the hook of KeysWhileWaiting noted during a server call; sending() and
  // pause() report theirs directly.
  bool gave_up() override { return took_escape(f_); }
  void progress(const JobProgress& p) override {
    const JobStatus& status = p.status;
    std::string line = job_name_ + state_text(status.state);
    if (status.sheets_done > 0) line += ", " + pages_word(status.sheets_done, "sheet", "sheets") + " done";
    put(progress_state_row, line);
    put(progress_words_row, !status.message.empty() ? status.message : status.job_message);
    put(progress_reasons_row, status.reasons.empty() ? "" : "(" + status.reasons + ")");
    // A test sheet has no pass to print again, so it gets no command. Once the printer can be
    // reached again `tell` is false, and the three advice rows are written over with empty text.
    const bool tell = p.unreachable_long && pass_job_.pass != Pass::test;
    const auto [first, second] = two_rows(tell ? reprint_command(f_.request, f_.printer, pass_job_.pass) : "", room);
    put(progress_advice_row, tell ? "The printer cannot be reached. To print this pass later, run:" : "");
    put(progress_advice_row + 1, first);
    put(progress_advice_row + 2, second);
  }
  std::optional<double> pause(double seconds) override { return idle_seconds(f_.s, seconds); }
  void ended(const JobOutcome&) override { close(); }

 private:
  static constexpr size_t room = static_cast<size_t>(progress_window.width - progress_col - 1);
  void put(int row, const std::string& text) {
    // Padding to the full width wipes what a longer earlier text left on the row.
    f_.s.kit.wn_puts(f_.s.windows.progress, row, progress_col, padded(text, room));
  }

  Flow& f_;
  const PassJob& pass_job_;
  std::string job_name_;
  bool open_ = false;
};

}  // namespace

// Reads and clears in one step, so one press gives up one call and is not taken again for the
// next.
bool took_escape(Flow& f) { return std::exchange(f.escaped, false); }

KeysWhileWaiting::KeysWhileWaiting(Flow& f) : service_(f.service) {
  // The hook holds the flow by reference, so the flow must outlive this object. True lets the wait
  // go on; false gives the call up, and `escaped` then tells the caller that Esc was the cause,
  // not the server.
  service_.set_wait_hook([&f] {
    f.s.machine.check_interrupt();
    if (!poll_abort_key(f.s)) return true;
    f.escaped = true;
    return false;
  });
}

// Without this the service would keep a hook that refers to a flow which may be gone.
KeysWhileWaiting::~KeysWhileWaiting() { service_.set_wait_hook(nullptr); }

void note_recovery(Flow& f, Pass pass) {
  if (f.request.recovery_line != nullptr) *f.request.recovery_line = reprint_command(f.request, f.printer, pass);
}

void show_message(Flow& f, const MessageWindow& window, std::string_view name, std::string_view reason, Pass pass,
                  bool unconfirmed, bool reprint) {
  ScreenContext& s = f.s;
  use_message_pair(s.colours);
  s.windows.message = open_screen(s.kit, window, s.colours);
  const size_t room = static_cast<size_t>(window.width - message_col - 1);
  s.kit.wn_puts(s.windows.message, message_name_row, message_col, fitted(name, room));
  s.kit.wn_puts(s.windows.message, message_reason_row, message_col, fitted(reason, room));
  s.kit.wn_puts(s.windows.message, message_pass_row, message_col, missing_text(f, pass, unconfirmed, room));
  // Once printing began, the missing pass can be printed again: the command, or
  // where to find it when it is longer than the row.
  if ((f.confirmed || reprint) && (pass == Pass::fronts || pass == Pass::backs)) {
    // Kept even when the command fits on the row below, because the window is closed after the
    // next key.
    note_recovery(f, pass);
    const std::string command = reprint_command(f.request, f.printer, pass);
    s.kit.wn_puts(s.windows.message, message_recovery_row, message_col,
                  command.size() <= room ? command : "The command that prints it follows when Pagetwin ends.");
  }
  wait_key(s);
  close_window(s.kit, s.windows.message);
}

void show_call_failure(Flow& f, const MessageWindow& window, const std::string& error, Pass pass) {
  // An Esc outranks the error text, since a call that was given up comes here as a failure too.
  if (took_escape(f))
    show_message(f, job_cancelled_window, f.printer, cancelled_reason, pass);
  else
    show_message(f, window, f.printer, error, pass);
}

bool show_and_wait(Flow& f, const MessageWindow& window, int16_t row, std::string_view line) {
  use_message_pair(f.s.colours);
  f.s.windows.message = open_screen(f.s.kit, window, f.s.colours);
  // Row 0 stands for no line, so a caller cannot place text there.
  if (row != 0) f.s.kit.wn_puts(f.s.windows.message, row, turn_col, line);
  const bool go_on = !is_escape(wait_key(f.s));
  close_window(f.s.kit, f.s.windows.message);
  return go_on;
}

bool enter_or_escape(ScreenContext& s) {
  for (;;) {
    const uint16_t key_word = s.machine.take_key();
    if (is_enter(key_word)) return true;
    if (is_escape(key_word)) return false;
  }
}

std::optional<double> idle_seconds(ScreenContext& s, double seconds) {
  int waited = 0;
  // The result comes from the ticks that really passed, not from the request: 9 ticks give about
  // 0.49 s. The monitor adds these up to tell how long a printer has been out of reach.
  if (pause_ticks_until_escape(s, ticks_in(seconds), &waited)) return std::nullopt;
  return waited / ticks_a_second;
}

bool run_job(Flow& f, const PassJob& pass_job) {
  ProgressWindow window(f, pass_job);
  const JobOutcome outcome = monitor_job(f.service, f.printer, pass_job, window);
  // Every end but `completed` picks a window below. A new JobEnd needs its own case, because
  // `failure` is dereferenced after the switch.
  const MessageWindow* failure = nullptr;
  std::string reason = outcome.reason;
  switch (outcome.end) {
    case JobEnd::completed: return true;
    case JobEnd::not_created: failure = &job_refused_window; break;
    case JobEnd::given_up:
      failure = &job_cancelled_window;
      // The monitor gives no reason for this end, nor for `unconfirmed`, so the words are supplied
      // here.
      reason = cancelled_reason;
      break;
    case JobEnd::refused: failure = &job_refused_window; break;
    case JobEnd::cancelled: failure = &job_cancelled_window; break;
    case JobEnd::aborted: failure = &job_aborted_window; break;
    case JobEnd::printer_stopped:
      failure = &printer_stopped_window;
      // The printer's own message may be empty; the row then tells what the monitor did with the
      // job.
      if (reason.empty()) reason = "The job was taken back.";
      break;
    case JobEnd::unconfirmed:
      failure = &server_lost_window;
      reason = "The job was sent, but CUPS could not confirm it printed.";
      break;
  }
  // A job the server never took is named by its printer alone.
  const std::string name = outcome.job == 0 ? f.printer : f.printer + ", job " + std::to_string(outcome.job);
  show_message(f, *failure, name, reason, pass_job.pass, outcome.end == JobEnd::unconfirmed);
  return false;
}

}  // namespace pagetwin
