// The job monitor: one print job from its creation to its end. It sends the
// document, follows the job's state on the server, and tells an observer how far it
// is; the observer draws and waits (and says when the user gave up), the monitor
// decides. Whatever way the monitor is left, a job it gave up is cancelled, also
// when the run unwinds past it: a job left behind would print later, when nobody
// expects it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "print/page_index.h"
#include "print/print_pass.h"
#include "print/print_service.h"

namespace pagetwin {

// One pass (or one test sheet) as the flow sends it.
struct PassJob {
  Pass pass = Pass::none;
  std::string what;           // "The fronts of report.txt"
  std::string title;          // the job's name
  std::string document_name;  // the document's name
  JobOptions options;
  // Sends the document; calls `before_page` with the pages sent before each page.
  std::function<bool(ByteSink&, const std::function<bool(int64_t)>&, std::string*)> send;
  int64_t pages = 0;
};

// How the monitor's waits go, in seconds.
struct JobTimes {
  double poll = 0.5;        // between questions to the server
  double unreachable = 15;  // a printer that cannot be reached this long is said to be so
  // Questions in a row that get no answer before the job's end is said to be unknown:
  // a server busy with other clients' jobs may miss one, and the job prints all the same.
  int unanswered = 4;
};

// What the observer is told at each answer of the server.
struct JobProgress {
  int job = 0;
  JobStatus status;
  // The printer could not be reached for JobTimes::unreachable in a row.
  bool unreachable_long = false;
};

enum class JobEnd {
  completed,
  not_created,      // the server did not take the job: `reason` is its words
  given_up,         // the user gave it up; the job is cancelled
  refused,          // the server did not take the document: `reason` is its words
  cancelled,        // cancelled on the server; `reason`: the printer's words, maybe empty
  aborted,          // the printer gave it up; `reason` as above
  printer_stopped,  // the printer stopped under it; the job is cancelled; `reason` as above
  unconfirmed,      // the whole document went, then the server stopped answering
};

struct JobOutcome {
  JobEnd end = JobEnd::completed;
  int job = 0;  // 0 where none was created
  std::string reason;
};

class JobObserver {
 public:
  virtual ~JobObserver() = default;
  // The server took the job: its number.
  virtual void created(int job) = 0;
  // Page `done` + 1 of `pages` is about to be sent; false: the user gave up.
  virtual bool sending(int job, int64_t done, int64_t pages) = 0;
  // Whether the user gave up the last call to the server while it waited; asking
  // takes the answer.
  virtual bool gave_up() = 0;
  virtual void progress(const JobProgress& progress) = 0;
  // Waits about `seconds` before the next question; the seconds that passed, or
  // nothing when the user gave up.
  virtual std::optional<double> pause(double seconds) = 0;
  // The job's end, once the monitor has done with the server (a job given up is
  // cancelled by then).
  virtual void ended(const JobOutcome& outcome) = 0;
};

// Creates the job on `printer`, sends it and follows it to its end.
JobOutcome monitor_job(PrintService& service, const std::string& printer, const PassJob& pass_job,
                       JobObserver& observer, const JobTimes& times = {});

}  // namespace pagetwin
