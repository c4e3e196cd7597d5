#include "print/print_flow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "print/call_words.h"
#include "print/miniature.h"
#include "print/page_index.h"
#include "print/print_screens.h"
#include "print/printer_settings.h"
#include "print/sheet_range.h"
#include "print/test_sheet.h"
#include "screen/keyboard.h"
#include "screen/menu.h"

namespace pagetwin {

namespace {

using namespace print_screens;

constexpr double points_per_inch = 72;
constexpr double page_length = 11 * points_per_inch;  // 66 lines at 6 a inch
constexpr double line_width = 8 * points_per_inch;    // 80, 96 or 136 columns at the advised pitch
constexpr int poll_ticks = 9;                         // about half a second between questions to the server
constexpr int unreachable_ticks = 273;                // 15 seconds of a printer that cannot be reached
Media assumed_media() { return Media{"na_letter_8.5x11in", "Letter (taken)", 612, 792}; }

enum class Pass { fronts, backs, test, none };

// The file part of a path: the windows have no room for directories.
std::string file_part(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// A long text keeps its end, where a name's own part stands.
std::string fitted(std::string_view text, size_t room) {
  if (text.size() <= room) return std::string(text);
  return "..." + std::string(text.substr(text.size() - (room - 3)));
}

// A row's text padded with blanks to `room`, so that it covers what stood there before.
std::string padded(std::string text, size_t room) {
  text = fitted(text, room);
  text.resize(room, ' ');
  return text;
}

std::string pages_word(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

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
};

// Whether Esc gave up the last call to the server; it counts as taken.
bool took_escape(Flow& f) { return std::exchange(f.escaped, false); }

// While it lives, the server's waits ask here every tick or so: a server that is
// slow to answer never holds up the keys, and an exit signal or Ctrl-C ends the run
// from its wait.
class KeysWhileWaiting {
 public:
  explicit KeysWhileWaiting(Flow& f) : service_(f.service) {
    service_.set_wait_hook([&f] {
      f.s.machine.check_interrupt();
      if (!poll_abort_key(f.s)) return true;
      f.escaped = true;
      return false;
    });
  }
  ~KeysWhileWaiting() { service_.set_wait_hook(nullptr); }
  KeysWhileWaiting(const KeysWhileWaiting&) = delete;
  KeysWhileWaiting& operator=(const KeysWhileWaiting&) = delete;

 private:
  PrintService& service_;
};

// A word as a shell reads it back: quoted where it holds anything but plain characters.
std::string shell_word(const std::string& word) {
  if (!word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                              "._/+-=:,@%") == std::string::npos)
    return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The command that prints a missing pass again with this run's printer, page files
// and options: both sides when the fronts are missing, the backs alone after them.
std::string reprint_command(const Flow& f, Pass pass) {
  std::string command = "pagetwin --reprint=" + shell_word(f.printer);
  if (!f.request.output_dir.empty()) command += " --output-dir=" + shell_word(f.request.output_dir);
  if (f.request.paper_path) command += " --paper-path=" + paper_path_text(*f.request.paper_path);
  if (f.request.copies > 1) command += " --copies=" + std::to_string(f.request.copies);
  if (f.request.sheets != SheetRange{}) command += " --sheets=" + sheet_range_text(f.request.sheets);
  if (pass == Pass::backs) command += " --side=backs";
  if (pass == Pass::fronts && f.request.sides == Sides::fronts) command += " --side=fronts";
  return command + " " + shell_word(f.request.title);
}

// Keeps the command that prints the missing pass, for the terminal after the run.
void note_recovery(Flow& f, Pass pass) {
  if (f.request.recovery_line != nullptr) *f.request.recovery_line = reprint_command(f, pass);
}

// A text on two rows of `room`, broken at the last blank that fits; the second row's
// end is cut only where even that is too short.
std::pair<std::string, std::string> two_rows(const std::string& text, size_t room) {
  if (text.size() <= room) return {text, ""};
  size_t cut = text.rfind(' ', room);
  if (cut == std::string::npos || cut == 0) cut = room;
  const size_t next = text[cut] == ' ' ? cut + 1 : cut;
  return {text.substr(0, cut), "    " + text.substr(next)};
}

// The line that says which passes are missing; long file names are cut, not the line.
// `unconfirmed`: the pass's job was sent whole, and the server then gave no answer.
// clang-format off
std::string missing_text(const Flow& f, Pass pass, bool unconfirmed = false) {
  constexpr size_t name_room = 16;
  const std::string odd = fitted(file_part(f.request.odd_file), name_room);
  const std::string even = fitted(file_part(f.request.even_file), name_room);
  switch (pass) {
    case Pass::fronts:
      if (unconfirmed) return "Unconfirmed: " + odd + " (fronts). Not printed: " + even + ".";
      return "Not printed: " + odd + " (fronts), " + even + " (backs).";
    case Pass::backs:
      if (unconfirmed) return "Printed: " + odd + " (fronts). Unconfirmed: " + even + ".";
      return "Printed: " + odd + " (fronts). Not printed: " + even + ".";
    case Pass::test: return "The test sheet is not printed, nor are the page files.";
    case Pass::none: break;
  }
  return {};
}

// A message window with its name, reason and missing-pass rows; waits for a key.
void show_message(Flow& f, const MessageWindow& window, std::string_view name, std::string_view reason, Pass pass,
                  bool unconfirmed = false) {
  ScreenContext& s = f.s;
  use_message_pair(s.colours);
  s.windows.message = open_screen(s.kit, window, s.colours);
  const size_t room = static_cast<size_t>(window.width - message_col - 1);
  s.kit.wn_puts(s.windows.message, message_name_row, message_col, fitted(name, room));
  s.kit.wn_puts(s.windows.message, message_reason_row, message_col, fitted(reason, room));
  s.kit.wn_puts(s.windows.message, message_pass_row, message_col, fitted(missing_text(f, pass, unconfirmed), room));
  // Once printing began, the missing pass can be printed again: the command, or
  // where to find it when it is longer than the row.
  if (f.confirmed && (pass == Pass::fronts || pass == Pass::backs)) {
    note_recovery(f, pass);
    const std::string command = reprint_command(f, pass);
    s.kit.wn_puts(s.windows.message, message_recovery_row, message_col,
                  command.size() <= room ? command : "The command that prints it follows when Pagetwin ends.");
  }
  wait_key(s);
  s.kit.wn_close(s.windows.message);
  s.windows.message = nullptr;
}

constexpr std::string_view cancelled_reason = "You cancelled it with Esc.";

// A call to the server that failed: its window with the server's words, or the
// cancel window where Esc gave the call up.
void show_call_failure(Flow& f, const MessageWindow& window, const std::string& error, Pass pass) {
  if (took_escape(f))
    show_message(f, job_cancelled_window, f.printer, cancelled_reason, pass);
  else
    show_message(f, window, f.printer, error, pass);
}

// Waits for Enter (true) or Esc (false); other keys are dropped.
bool enter_or_escape(ScreenContext& s) {
  for (;;) {
    const uint16_t key_word = s.machine.take_key();
    if (is_enter(key_word)) return true;
    if (is_escape(key_word)) return false;
  }
}

// Waits `ticks` changes of the tick word, idling between them; true when Esc came.
// Ctrl-C ends the program as at every other poll.
bool idle_for(ScreenContext& s, int ticks) {
  Machine& m = s.machine;
  uint16_t seen = m.tick_word();
  for (int changes = 0; changes < ticks;) {
    if (poll_abort_key(s)) return true;
    const uint16_t now = m.tick_word();
    if (now != seen) {
      seen = now;
      ++changes;
    } else {
      m.idle();
    }
  }
  return false;
}

// ---- the printer ----

// Where a key moves the menu bar: a line on, a line back, or nowhere.
int bar_move(uint16_t key_word) {
  if (moves_bar_forward(key_word)) return 1;
  if (moves_bar_back(key_word)) return -1;
  return 0;
}

// The cursor menu of the server's printers, the default first and marked; the keys
// move the bar as in every menu, round from the last line to the first. A list
// longer than the window scrolls under the bar. Empty for Esc.
std::string destination_menu(ScreenContext& s, std::vector<Destination> list) {
  std::stable_partition(list.begin(), list.end(), [](const Destination& d) { return d.is_default; });
  const int count = static_cast<int>(list.size());
  const int shown = std::min(count, max_menu_destinations);
  const bool scrolls = count > shown;
  const size_t room = destination_menu_width - 8;
  std::vector<std::string> texts;
  texts.reserve(list.size());
  for (const Destination& d : list) {
    std::string text = d.name + (d.is_default ? "  (default)" : "");
    if (!d.info.empty() && d.info != d.name) text += "  " + d.info;
    texts.push_back(padded(text, room));
  }
  const uint16_t normal = palette::help_menu;
  const uint16_t bar = palette::menu_bar(s.colours.background_colour);
  WindowKit& kit = s.kit;
  WindowHandle w = kit.wn_open(WindowStyle::bordered, destination_menu_row, destination_menu_col,
                               destination_menu_width, shown + 6, normal, bar);
  if (w == nullptr) return {};
  kit.wn_sync(w, true);
  kit.wn_puts(w, 1, 3, destination_question);
  int top = 0;
  const auto draw_rows = [&] {
    for (int r = 0; r < shown; ++r)
      kit.wn_puts(w, destination_first_row + r, destination_text_col, texts[static_cast<size_t>(top + r)]);
    if (scrolls)
      kit.wn_puts(w, destination_first_row + shown, destination_text_col,
                  padded("Printers " + std::to_string(top + 1) + "-" + std::to_string(top + shown) + " of " +
                             std::to_string(count) + "; the list scrolls.",
                         room));
  };
  draw_rows();
  kit.wn_puts(w, shown + 5, 3, destination_keys);
  int chosen = 0;
  for (;;) {
    const int row = destination_first_row + chosen - top;
    kit.wn_putsa(w, row, destination_text_col, texts[static_cast<size_t>(chosen)], bar);
    kit.wn_locate(w, row, destination_text_col);
    const uint16_t key_word = s.machine.take_key();
    if (is_escape(key_word) || is_enter(key_word)) {
      kit.wn_close(w);
      if (is_escape(key_word)) return {};
      return list[static_cast<size_t>(chosen)].name;
    }
    const int move = bar_move(key_word);
    if (move == 0) continue;
    kit.wn_putsa(w, row, destination_text_col, texts[static_cast<size_t>(chosen)], normal);
    chosen = (chosen + move + count) % count;
    const int old_top = top;
    top = std::clamp(top, chosen - shown + 1, chosen);
    if (top != old_top) draw_rows();
  }
}

// The printers on offer: the one the request names, or every one the server knows;
// false, told with the flow's message, when the server does not answer, does not
// know the one named, or knows none.
bool printers_on_offer(Flow& f, std::vector<Destination>& list) {
  CallError error;
  if (!f.request.destination.empty()) {
    Destination found;
    const Lookup lookup = f.service.find_destination(f.request.destination, found, &error);
    if (took_escape(f)) return false;
    if (lookup == Lookup::unknown) show_message(f, unknown_printer_window, f.request.destination, "", Pass::fronts);
    if (lookup == Lookup::no_server) show_message(f, no_printer_window, "", call_words(error), Pass::fronts);
    if (lookup == Lookup::found) list = {found};
    return lookup == Lookup::found;
  }
  if (!f.service.destinations(list, &error)) {
    if (took_escape(f)) return false;
    show_message(f, no_printer_window, "", call_words(error), Pass::fronts);
    return false;
  }
  if (list.empty()) {
    show_message(f, no_printer_window, "", "The print server has no printer set up.", Pass::fronts);
    return false;
  }
  return true;
}

// The printer to use: the one named, the only one, or the one chosen from the menu.
bool choose_printer(Flow& f) {
  std::vector<Destination> list;
  if (!printers_on_offer(f, list)) return false;
  f.printer = list.size() == 1 ? list.front().name : destination_menu(f.s, list);
  return !f.printer.empty();
}

// The command that lets a stopped queue print again: cupsenable starts a stopped
// queue, cupsaccept lets one take jobs again.
std::string restart_hint(const std::string& printer, const PrinterState& state) {
  const std::string name = shell_word(printer);
  if (state.rejecting && state.disabled) return "cupsenable " + name + "; cupsaccept " + name + " start it again.";
  if (state.rejecting) return "cupsaccept " + name + " lets it take jobs again.";
  return "cupsenable " + name + " starts it again.";
}

bool printer_ready(Flow& f, Pass pass) {
  PrinterState state;
  CallError error;
  if (!f.service.printer_state(f.printer, state, &error)) {
    show_call_failure(f, server_lost_window, call_words(error), pass);
    return false;
  }
  f.raw = state.raw;
  if (state.stopped)
    show_message(f, printer_stopped_window, f.printer,
                 state.message.empty() ? restart_hint(f.printer, state) : state.message, pass);
  return !state.stopped;
}

std::string inches(double points) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", points / points_per_inch);
  return text;
}

// The paper and the options that fit the pages to it.
bool choose_options(Flow& f) {
  CallError error;
  if (!f.service.default_media(f.printer, f.media, &error)) {
    if (took_escape(f)) return false;
    show_message(f, server_lost_window, f.printer, call_words(error), Pass::fronts);
    return false;
  }
  // A queue that names no paper (a raw queue, often) is taken to hold Letter, the
  // sheet that the 66-line page was made for.
  if (!f.media.known()) f.media = assumed_media();
  const std::optional<JobOptions> options = sheet_options(f.media, f.request.pitch, f.request.formfeeds);
  if (!options) {
    show_message(f, short_paper_window,
                 f.printer + ": " + f.media.shown + ", " + inches(f.media.length) + " inches long",
                 short_paper_advice, Pass::fronts);
    return false;
  }
  f.options = *options;
  return true;
}

// ---- the jobs ----

enum class JobEnd { completed, failed };

// Cancels a job that is given up, also when the run unwinds (Ctrl-C, a signal): a
// job left behind would print later, when nobody expects it.
class JobGuard {
 public:
  explicit JobGuard(std::unique_ptr<PrintJob> job) : job_(std::move(job)) {}
  ~JobGuard() {
    if (armed_) job_->cancel();
  }
  JobGuard(const JobGuard&) = delete;
  JobGuard& operator=(const JobGuard&) = delete;
  PrintJob& job() { return *job_; }
  void cancel() {
    if (armed_) job_->cancel();
    armed_ = false;
  }
  void release() { armed_ = false; }

 private:
  std::unique_ptr<PrintJob> job_;
  bool armed_ = true;
};
// clang-format on

// The bytes of a job go straight on to the server.
class JobSink : public ByteSink {
 public:
  explicit JobSink(PrintJob& job) : job_(job) {}
  bool write(std::string_view bytes, std::string* error) override {
    CallError refused;
    if (job_.write(bytes, &refused)) return true;
    if (error != nullptr) *error = call_words(refused);
    return false;
  }

 private:
  PrintJob& job_;
};

// One pass (or one test sheet) as the flow sends it.
struct PassJob {
  Pass pass;
  std::string what;           // "The fronts of report.txt"
  std::string title;          // the job's name
  std::string document_name;  // the document's name
  JobOptions options;
  // Sends the document; calls `before_page` with the pages sent before each page.
  std::function<bool(ByteSink&, const std::function<bool(int64_t)>&, std::string*)> send;
  int64_t pages = 0;
};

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

class ProgressWindow {
 public:
  ProgressWindow(Flow& f, const PassJob& print_job) : s_(f.s) {
    use_message_pair(s_.colours);
    s_.windows.progress = open_screen(s_.kit, progress_window, s_.colours);
    bright_title(s_.kit, s_.windows.progress, progress_title);
    put(progress_what_row, print_job.what);
    put(progress_where_row, "on " + f.printer);
  }
  // Closed on every way out but an early end of the program (Ctrl-C, a signal),
  // whose screen stays as that end left it.
  ~ProgressWindow() {
    if (std::uncaught_exceptions() > 0) return;
    s_.kit.wn_close(s_.windows.progress);
    s_.windows.progress = nullptr;
  }
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;
  void put(int row, const std::string& text) {
    s_.kit.wn_puts(s_.windows.progress, row, progress_col, padded(text, room));
  }

  static constexpr size_t room = static_cast<size_t>(progress_window.width - progress_col - 1);

 private:
  ScreenContext& s_;
};

JobEnd run_job(Flow& f, const PassJob& print_job) {
  std::string error;
  CallError refused;
  std::unique_ptr<PrintJob> created =
      f.service.create_job(f.printer, print_job.title, print_job.document_name, print_job.options, &refused);
  if (created == nullptr) {
    show_call_failure(f, job_refused_window, call_words(refused), print_job.pass);
    return JobEnd::failed;
  }
  const int job = created->id();
  JobGuard guard(std::move(created));
  const std::string job_name = "Job " + std::to_string(job) + ": ";
  const MessageWindow* failure = nullptr;
  std::string reason;
  bool unconfirmed = false;
  {
    ProgressWindow progress(f, print_job);
    bool escaped = false;
    bool sent = true;
    {
      JobSink sink(guard.job());
      // clang-format off
      const auto before_page = [&](int64_t done) {
        f.s.machine.check_interrupt();
        if (poll_abort_key(f.s)) {
          escaped = true;
          return false;
        }
        progress.put(progress_state_row, job_name + "sending page " + std::to_string(done + 1) + " of " +
                                             std::to_string(print_job.pages));
        return true;
      };
      // clang-format on
      sent = print_job.send(sink, before_page, &error);
      if (sent) {
        sent = guard.job().finish(&refused);
        if (!sent) error = call_words(refused);
      }
      escaped |= took_escape(f);
    }
    if (escaped) {
      guard.cancel();
      failure = &job_cancelled_window;
      reason = cancelled_reason;
    } else if (!sent) {
      // A document the server would not take: the job's own state may say why.
      const JobStatus status = guard.job().status();
      failure = status.answered && status.state == JobState::cancelled ? &job_cancelled_window : &job_refused_window;
      reason = error;
      guard.cancel();
    }
    int unreachable_for = 0;  // ticks of polls that found the printer unreachable, in a row
    while (failure == nullptr) {
      const JobStatus status = guard.job().status();
      if (took_escape(f)) {
        guard.cancel();
        failure = &job_cancelled_window;
        reason = cancelled_reason;
        break;
      }
      if (!status.answered) {
        // The whole document reached the server; whether it printed is not known.
        failure = &server_lost_window;
        reason = "The job was sent, but CUPS could not confirm it printed.";
        unconfirmed = true;
        break;
      }
      std::string line = job_name + state_text(status.state);
      if (status.sheets_done > 0) line += ", " + pages_word(status.sheets_done, "sheet", "sheets") + " done";
      progress.put(progress_state_row, line);
      progress.put(progress_words_row, !status.message.empty() ? status.message : status.job_message);
      progress.put(progress_reasons_row, status.reasons.empty() ? "" : "(" + status.reasons + ")");
      unreachable_for = status.unreachable ? unreachable_for + poll_ticks : 0;
      const bool tell = unreachable_for >= unreachable_ticks && print_job.pass != Pass::test;
      const auto [first, second] = two_rows(tell ? reprint_command(f, print_job.pass) : "", ProgressWindow::room);
      progress.put(progress_advice_row, tell ? "The printer cannot be reached. To print this pass later, run:" : "");
      progress.put(progress_advice_row + 1, first);
      progress.put(progress_advice_row + 2, second);
      if (status.state == JobState::completed) {
        guard.release();
        return JobEnd::completed;
      }
      if (status.state == JobState::cancelled || status.state == JobState::aborted) {
        guard.release();
        failure = status.state == JobState::cancelled ? &job_cancelled_window : &job_aborted_window;
        reason = status.message;
        break;
      }
      if (status.state == JobState::stopped || status.printer_stopped) {
        guard.cancel();
        failure = &printer_stopped_window;
        reason = status.message.empty() ? "The job was taken back." : status.message;
        break;
      }
      if (idle_for(f.s, poll_ticks)) {
        guard.cancel();
        failure = &job_cancelled_window;
        reason = cancelled_reason;
      }
    }
  }
  show_message(f, *failure, f.printer + ", job " + std::to_string(job), reason, print_job.pass, unconfirmed);
  return JobEnd::failed;
}

PassJob page_job(Flow& f, Pass pass, const PageFile& file, const JobPlan& plan) {
  const bool fronts = pass == Pass::fronts;
  PassJob print_job;
  print_job.pass = pass;
  print_job.what = std::string(fronts ? "The fronts" : "The backs") + " of " + file_part(f.request.title);
  print_job.title = file_part(f.request.title) + (fronts ? " (fronts)" : " (backs)");
  print_job.document_name = file_part(fronts ? f.request.odd_file : f.request.even_file);
  print_job.options = f.options;
  if (!fronts && f.handling.rotate_backs) print_job.options.emplace_back("orientation-requested", "6");
  print_job.pages = plan.size();
  print_job.send = [&file, &plan](ByteSink& sink, const std::function<bool(int64_t)>& before_page, std::string* error) {
    return send_pages(file, plan, sink, before_page, error);
  };
  return print_job;
}

// Both sides in one job for a printer that prints them itself: the pages in order,
// sent with sides=two-sided-long-edge. The gutter stays on the odd pages, which is
// right for a binding along the long edge.
PassJob duplex_job(Flow& f, const PageFile& odd, const PageFile& even) {
  PassJob print_job;
  print_job.pass = Pass::fronts;
  print_job.what = "Both sides of " + file_part(f.request.title);
  print_job.title = file_part(f.request.title) + " (both sides)";
  print_job.document_name = file_part(f.request.title);
  print_job.options = f.options;
  print_job.options.emplace_back("sides", "two-sided-long-edge");
  const int copies = std::max(1, f.request.copies);
  print_job.pages = duplex_pages(odd, even, copies);
  print_job.send = [&odd, &even, copies](ByteSink& sink, const std::function<bool(int64_t)>& before_page,
                                         std::string* error) {
    return send_duplex_pages(odd, even, copies, sink, before_page, error);
  };
  return print_job;
}

PassJob test_job(Flow& f, int digit) {
  PassJob print_job;
  print_job.pass = Pass::test;
  print_job.what = "The test sheet's " + std::to_string(digit);
  print_job.title = "Pagetwin test sheet (" + std::to_string(digit) + ")";
  print_job.document_name = print_job.title;
  print_job.options = f.options;
  print_job.pages = 1;
  print_job.send = [digit](ByteSink& sink, const std::function<bool(int64_t)>& before_page, std::string* error) {
    return before_page(0) && sink.write(test_sheet_text(digit), error);
  };
  return print_job;
}

// ---- the paper path ----

// A window of fixed text that waits for a key; false for Esc.
bool show_and_wait(Flow& f, const MessageWindow& window, int16_t row = 0, std::string_view line = {}) {
  use_message_pair(f.s.colours);
  f.s.windows.message = open_screen(f.s.kit, window, f.s.colours);
  if (row != 0) f.s.kit.wn_puts(f.s.windows.message, row, turn_col, line);
  const bool go_on = !is_escape(wait_key(f.s));
  f.s.kit.wn_close(f.s.windows.message);
  f.s.windows.message = nullptr;
  return go_on;
}

// A menu of fixed choices; the code of the one chosen, or empty for Esc.
std::optional<int> ask(Flow& f, const MessageWindow& w, const ScreenTable& table) {
  const std::optional<int16_t> choice = menu_select(f.s, w.style, w.row, w.col, w.width, w.height, palette::help_menu,
                                                    palette::menu_bar(f.s.colours.background_colour), table, true);
  if (!choice) return std::nullopt;
  return *choice;
}

// The one-sheet test: a marked sheet, a 1 printed on it, the sheet put back with the
// 1 away from the side the printer prints, a 2 on its back; three things seen.
std::optional<PaperPath> one_sheet_test(Flow& f) {
  for (;;) {
    if (!show_and_wait(f, test_load_window) || run_job(f, test_job(f, 1)) != JobEnd::completed) return std::nullopt;
    TestAnswers answers;
    const std::optional<int> side = ask(f, test_side_window, test_side_screen);
    if (!side) return std::nullopt;
    answers.one_on_cross_side = *side == 1;
    const std::optional<int> output = ask(f, test_output_window, test_output_screen);
    if (!output) return std::nullopt;
    answers.came_out_face_up = *output == 2;
    // The printer prints the side facing up in its tray: the 1 goes face down.
    const char* reload = answers.one_on_cross_side ? test_reload_one_down : test_reload_one_up;
    if (!show_and_wait(f, test_reload_window, test_reload_row, reload) ||
        run_job(f, test_job(f, 2)) != JobEnd::completed)
      return std::nullopt;
    const std::optional<int> two = ask(f, test_answer_window, test_answer_screen);
    if (!two) return std::nullopt;
    if (*two == 3) continue;
    answers.two_upright = *two == 1;
    return paper_path_from_test(answers);
  }
}

// The first-use question, with the printer's name in it.
std::optional<PaperPath> ask_paper_path(Flow& f) {
  const std::string name = fitted(f.printer + ":", 60);
  ScreenTable table = paper_path_menu_screen;
  auto end = std::find_if(table.lines.begin(), table.lines.end(), [](const ScreenLine& l) { return l.row == 0; });
  *end = ScreenLine{menu_printer_row, menu_printer_col, name.c_str(), 0};
  *(end + 1) = end_line;
  const std::optional<int> choice = ask(f, paper_path_menu_window, table);
  if (!choice) return std::nullopt;
  if (*choice == 5) return one_sheet_test(f);
  return PaperPath{*choice <= 2 ? Tray::down : Tray::up, *choice % 2 == 1 ? Output::down : Output::up, Turn::upright};
}

// Whether the printer prints both sides itself; a server that cannot tell counts
// as no. Empty for Esc.
std::optional<bool> duplex_capable(Flow& f) {
  bool capable = false;
  CallError error;
  const bool told = f.service.prints_both_sides(f.printer, capable, &error);
  if (took_escape(f)) return std::nullopt;
  return told && capable;
}

// Where the printer can print both sides itself: true for its duplex unit, false
// for turning by hand; empty for Esc.
std::optional<bool> ask_sides(Flow& f) {
  const MessageWindow& w = sides_menu_window;
  const std::optional<int16_t> answer = menu_select(f.s, w.style, w.row, w.col, w.width, w.height, palette::help_menu,
                                                    palette::menu_bar(f.s.colours.background_colour), *w.table, true);
  if (!answer) return std::nullopt;
  return *answer == 1;
}

// The way both sides are printed: given for this run, kept for the printer, or
// asked for and kept. A printer that prints both sides itself is asked about that
// first; a one-sided path given for this run turns the stack by hand on any printer.
bool choose_paper_path(Flow& f) {
  if (f.request.paper_path) {
    f.path = *f.request.paper_path;
    return true;
  }
  // One pass alone is always printed as a pass, the stack turned by hand.
  const std::optional<bool> capable = f.request.sides == Sides::both ? duplex_capable(f) : std::optional<bool>(false);
  if (!capable) return false;
  if (f.request.duplex) {
    f.duplex = *capable;
    if (f.duplex) return true;
    show_message(f, no_duplex_window, f.printer, "", Pass::none);
  }
  PrinterSettings settings;
  if (!f.request.settings_file.empty()) {
    settings = read_printer_settings(f.request.settings_file);
    if (settings.duplex(f.printer) && *capable && !f.request.duplex) {
      f.duplex = true;
      return true;
    }
    // A damaged line matters only to the printer it names.
    if (const std::optional<PaperPath> kept = settings.find(f.printer)) {
      f.path = *kept;
      return true;
    }
    if (!settings.readable)
      show_message(f, settings_damaged_window, f.request.settings_file, settings.problem, Pass::none);
    else if (const int line = settings.damaged_line_of(f.printer); line != 0)
      show_message(f, settings_damaged_window, f.request.settings_file, damaged_line_problem(line), Pass::none);
  }
  if (*capable && !f.request.duplex) {
    const std::optional<bool> itself = ask_sides(f);
    if (!itself) return false;
    f.duplex = *itself;
  }
  if (!f.duplex) {
    const std::optional<PaperPath> answer = ask_paper_path(f);
    if (!answer) return false;
    f.path = *answer;
  }
  std::string error;
  if (!settings.readable) return true;  // an unreadable file is not overwritten
  if (f.duplex)
    settings.set_duplex(f.printer);
  else
    settings.set(f.printer, f.path);
  if (f.request.settings_file.empty()) error = "no place for it: neither XDG_CONFIG_HOME nor HOME is set";
  if (!error.empty() || !write_printer_settings(f.request.settings_file, settings, &error))
    show_message(f, settings_not_saved_window, f.request.settings_file, error, Pass::none);
  return true;
}

// ---- what will be printed ----

std::string path_line(bool reverse, const char* which) {
  return std::string(which) + (reverse ? " reversed" : " in order");
}

std::string turn_line(const PaperHandling& h) {
  if (h.rotate_backs) return "backs turned round";
  if (h.turn_round) return "you turn the stack round";
  return "backs upright";
}

// The summary: the first sheet's front and back in miniature, and the facts.
bool confirm(Flow& f, const PageFile& odd, const PageFile& even, const PrintPlan& plan) {
  ScreenContext& s = f.s;
  WindowKit& kit = s.kit;
  const uint16_t background = s.colours.background_colour;
  WindowHandle w = open_screen(kit, summary_window.style, summary_window.row, summary_window.col, summary_window.width,
                               summary_window.height, palette::main_text(background), palette::main_border(background),
                               summary_screen);
  s.windows.message = w;
  bright_title(kit, w, summary_title);
  const Miniature front = page_miniature(odd, 0, f.request.pitch);
  const Miniature back = page_miniature(even, 0, f.request.pitch);
  for (int r = 0; r < miniature_rows; ++r) {
    kit.wn_putsa(w, r, summary_front_col, front[static_cast<size_t>(r)], palette::help_menu);
    kit.wn_putsa(w, r, summary_back_col, back[static_cast<size_t>(r)], palette::help_menu);
  }
  const auto value = [&](int row, int col, const std::string& text) {
    kit.wn_puts(w, row, col, fitted(text, static_cast<size_t>(summary_window.width - col)));
  };
  value(summary_printer_row, summary_text_col + 2, f.printer);
  value(4, summary_value_col, f.media.shown);
  value(5, summary_value_col, std::to_string(f.request.pitch) + " per inch");
  std::string sheets = std::to_string(plan.sheets());
  if (plan.copies > 1) sheets += " (" + std::to_string(plan.copies) + " copies)";
  value(6, summary_value_col, sheets);
  value(7, summary_value_col, std::to_string(odd.pages() + even.pages()) + " a copy");
  if (f.duplex) {
    value(19, summary_text_col, "Enter prints both sides.");
    value(summary_path_row, summary_text_col + 2, "both sides printed");
    value(summary_path_row + 1, summary_text_col + 2, "by the printer itself,");
    value(summary_path_row + 2, summary_text_col + 2, "in one job");
  } else {
    value(summary_path_row, summary_text_col + 2,
          std::string(f.path.tray == Tray::up ? "tray-up" : "tray-down") + ", " +
              (f.path.output == Output::up ? "output-up" : "output-down"));
    value(summary_path_row + 1, summary_text_col + 2, path_line(f.handling.fronts_reverse, "fronts"));
    value(summary_path_row + 2, summary_text_col + 2, path_line(f.handling.backs_reverse, "backs"));
    value(summary_path_row + 3, summary_text_col + 2, turn_line(f.handling));
  }
  if (f.raw) {
    value(summary_raw_row, summary_text_col, "Raw queue: the pitch and");
    value(summary_raw_row + 1, summary_text_col, "margins are its own.");
  }
  const bool go = enter_or_escape(s);
  kit.wn_close(w);
  s.windows.message = nullptr;
  return go;
}

// The turning of the stack; false for Esc.
bool turn_the_stack(Flow& f, const PrintPlan& plan) {
  ScreenContext& s = f.s;
  use_message_pair(s.colours);
  const MessageWindow& window = f.handling.between == StackMove::as_it_is ? as_it_is_window : turn_over_window;
  WindowHandle w = open_screen(s.kit, window, s.colours);
  s.windows.message = w;
  s.kit.wn_puts(w, turn_edge_row, turn_col, f.handling.turn_round ? bottoms_first : tops_first);
  s.kit.wn_puts(w, turn_sheets_row, turn_col,
                pages_word(plan.sheets(), "sheet", "sheets") + " in all" +
                    (plan.copies > 1 ? ", " + std::to_string(plan.copies) + " copies one after the other." : "."));
  const int64_t blanks = plan.backs.blank_pages();
  if (blanks > 0)
    s.kit.wn_puts(
        w, turn_blank_row, turn_col,
        pages_word(blanks, "sheet gets a blank back", "sheets get a blank back") + ", so the stack stays whole.");
  if (f.handling.rotate_backs)
    s.kit.wn_puts(w, turn_turned_row, turn_col, "The printer prints the backs turned round.");
  const bool go = !is_escape(wait_key(s));
  s.kit.wn_close(w);
  s.windows.message = nullptr;
  return go;
}

// The question after the backs: empty when every sheet came out right (Enter on
// nothing typed, or Esc), else the first sheet that went wrong, `first` to `last`.
std::optional<int> first_wrong_sheet(Flow& f, int first, int last) {
  ScreenContext& s = f.s;
  use_message_pair(s.colours);
  WindowHandle w = open_screen(s.kit, sheets_right_window, s.colours);
  s.windows.message = w;
  const std::string prompt =
      "First sheet that went wrong (" + std::to_string(first) + " to " + std::to_string(last) + "): ";
  std::string typed;
  std::optional<int> answer;
  for (;;) {
    s.kit.wn_puts(w, sheets_right_answer_row, sheets_right_col, padded(prompt + typed, 58));
    s.kit.wn_locate(w, sheets_right_answer_row, sheets_right_col + static_cast<int>(prompt.size() + typed.size()));
    const uint16_t key_word = s.machine.take_key();
    const char c = static_cast<char>(char_code(key_word));
    if (is_escape(key_word)) break;
    if (is_enter(key_word)) {
      if (typed.empty()) break;
      const int n = std::stoi(typed);
      if (n >= first && n <= last) {
        answer = n;
        break;
      }
      s.machine.bell();  // not a sheet of this print: typed again
      typed.clear();
    } else if (same_key(key_word, key::backspace)) {
      if (!typed.empty()) typed.pop_back();
    } else if (c >= '0' && c <= '9' && typed.size() < 6) {
      typed += c;
    }
  }
  s.kit.wn_close(w);
  s.windows.message = nullptr;
  return answer;
}

}  // namespace

std::optional<JobOptions> sheet_options(const Media& media, int pitch, bool formfeeds, int longest_page) {
  double lpi = 6;
  double bottom = media.length - page_length;
  const int needed = formfeeds ? std::max(longest_page, lines_per_sheet) : lines_per_sheet;
  if (bottom < -0.5 || needed > lines_per_sheet) {
    if (!formfeeds) return std::nullopt;
    // Every page ends with a formfeed, so the whole sheet need only hold the longest
    // page: at 6 lines an inch where it does, the lines set closer where it must.
    bottom = 0;
    // Rounded up: a sheet a hair short of a line gets the last line on a sheet of its own.
    if (needed > 6 * media.length / points_per_inch)
      lpi = std::ceil(needed * points_per_inch / media.length * 100) / 100;
    if (lpi > max_lpi) return std::nullopt;
  }
  const long side = std::max(0L, std::lround(std::floor((media.width - line_width) / 2)));
  char lpi_text[16];
  std::snprintf(lpi_text, sizeof lpi_text, "%g", lpi);
  return JobOptions{
      {"cpi", std::to_string(pitch)},
      {"lpi", lpi_text},
      {"page-top", "0"},
      {"page-bottom", std::to_string(std::max(0L, std::lround(bottom)))},
      {"page-left", std::to_string(side)},
      {"page-right", std::to_string(side)},
  };
}

bool printer_on_offer(ScreenContext& s, PrintService& service, const PrintRequest& request) {
  const ColourScheme colours_before = s.colours;
  Flow f{s, service, request, {}, {}, {}, {}, false, {}};
  const KeysWhileWaiting keys(f);
  std::vector<Destination> list;
  const bool offered = printers_on_offer(f, list);
  s.colours = colours_before;
  return offered;
}

PrintEnd print_page_files(ScreenContext& s, PrintService& service, const PrintRequest& request) {
  const ColourScheme colours_before = s.colours;
  Flow f{s, service, request, {}, {}, {}, {}, false, {}};
  const KeysWhileWaiting keys(f);
  const auto end = [&](PrintEnd e) {
    s.colours = colours_before;
    return e;
  };
  if (!choose_printer(f)) return end(PrintEnd::skipped);
  if (!printer_ready(f, Pass::fronts) || !choose_options(f)) return end(PrintEnd::failed);
  if (!choose_paper_path(f)) return end(PrintEnd::skipped);

  const PageBreaks breaks = request.layout == 3 || request.formfeeds ? PageBreaks::formfeeds : PageBreaks::lines;
  PageFile odd, even;
  std::string error;
  for (const auto& [file, name] : {std::pair<PageFile&, const std::string&>{odd, request.odd_file},
                                   std::pair<PageFile&, const std::string&>{even, request.even_file}}) {
    if (!file.open(name, breaks, &error)) {
      show_message(f, page_file_unreadable_window, name, error, Pass::fronts);
      return end(PrintEnd::failed);
    }
  }
  // This run's pages, and of those the sheets asked for.
  const SheetPages picked = pages_of_sheets(request.sheets, std::max(0, odd.pages() - request.first_page),
                                            std::max(0, even.pages() - request.first_page));
  const int held = odd.pages() - request.first_page;
  odd.keep_pages(request.first_page + picked.first_page, picked.odd_pages);
  even.keep_pages(request.first_page + picked.first_page, picked.even_pages);
  if (odd.pages() == 0) {
    const std::string why = request.sheets.first > 1 && held > 0
                                ? "It holds " + pages_word(held, "sheet", "sheets") + ", none from sheet " +
                                      std::to_string(request.sheets.first) + " on."
                                : "It holds no page.";
    show_message(f, page_file_unreadable_window, request.odd_file, why, Pass::fronts);
    return end(PrintEnd::failed);
  }
  // A formfeed page longer than a sheet would run onto the next sheet and put every
  // later back one sheet late: the lines are set closer, or the print refused.
  if (breaks == PageBreaks::formfeeds) {
    int longest = 0;
    for (const PageFile* file : {&odd, &even}) {
      const std::optional<int> lines = longest_page_lines(*file, &error);
      if (!lines) {
        show_message(f, page_file_unreadable_window, file == &odd ? request.odd_file : request.even_file, error,
                     Pass::fronts);
        return end(PrintEnd::failed);
      }
      longest = std::max(longest, *lines);
    }
    const std::optional<JobOptions> options = sheet_options(f.media, request.pitch, true, longest);
    if (!options) {
      show_message(f, long_page_window,
                   f.printer + ": " + f.media.shown + ", " + inches(f.media.length) + " inches long",
                   "Its longest page has " + std::to_string(longest) + " lines.", Pass::fronts);
      return end(PrintEnd::failed);
    }
    f.options = *options;
  }
  f.handling = handling_for(f.path, !f.raw);
  const PrintPlan plan = plan_print(odd.pages(), even.pages(), std::max(1, request.copies), f.handling);
  if (!confirm(f, odd, even, plan)) return end(PrintEnd::skipped);
  f.confirmed = true;

  if (f.duplex)
    return end(run_job(f, duplex_job(f, odd, even)) == JobEnd::completed ? PrintEnd::done : PrintEnd::failed);
  // --side=backs: the fronts are printed already, and the stack is put back for its backs.
  const bool fronts = request.sides != Sides::backs;
  if (fronts && run_job(f, page_job(f, Pass::fronts, odd, plan.fronts)) != JobEnd::completed)
    return end(PrintEnd::failed);
  if (request.sides == Sides::fronts) return end(PrintEnd::fronts_only);
  if (plan.backs.size() == 0) {
    if (finished_one_sided(f.path) == StackMove::turn_over) show_and_wait(f, finished_turn_over_window);
    return end(PrintEnd::done);
  }
  if (!turn_the_stack(f, plan)) {
    note_recovery(f, Pass::backs);
    return end(PrintEnd::fronts_only);
  }
  if (!printer_ready(f, Pass::backs)) return end(PrintEnd::failed);
  if (run_job(f, page_job(f, Pass::backs, even, plan.backs)) != JobEnd::completed) return end(PrintEnd::failed);
  if (f.handling.finished == StackMove::turn_over) show_and_wait(f, finished_turn_over_window);
  // A sheet that jammed or came out wrong: from it to the end again, both sides, one
  // copy, with the turning window again; then the question again. The sheets keep
  // the numbers of this print.
  if (request.sides != Sides::both) return end(PrintEnd::done);
  int before = 0;  // sheets of this print before the first one printed last
  for (int count = plan.sheets_per_copy;;) {
    const std::optional<int> wrong = first_wrong_sheet(f, before + 1, before + count);
    if (!wrong) break;
    const int skipped = *wrong - 1 - before;
    odd.keep_pages(skipped, odd.pages());
    even.keep_pages(skipped, even.pages());
    count -= skipped;
    before = *wrong - 1;
    const PrintPlan again = plan_print(odd.pages(), even.pages(), 1, f.handling);
    if (!printer_ready(f, Pass::fronts) ||
        run_job(f, page_job(f, Pass::fronts, odd, again.fronts)) != JobEnd::completed)
      return end(PrintEnd::failed);
    if (again.backs.size() == 0) continue;
    if (!turn_the_stack(f, again)) {
      note_recovery(f, Pass::backs);
      return end(PrintEnd::fronts_only);
    }
    if (!printer_ready(f, Pass::backs) || run_job(f, page_job(f, Pass::backs, even, again.backs)) != JobEnd::completed)
      return end(PrintEnd::failed);
    if (f.handling.finished == StackMove::turn_over) show_and_wait(f, finished_turn_over_window);
  }
  return end(PrintEnd::done);
}

}  // namespace pagetwin
