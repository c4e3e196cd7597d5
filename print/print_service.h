// What printing needs of a print server, and nothing more: its destinations, the
// state and paper of one, and jobs whose document is streamed in and whose state is
// then followed. The real one talks to CUPS (cups_print_service.h); the tests have a
// fake of their own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pagetwin {

struct Destination {
  std::string name;
  std::string info;  // the description the server keeps, maybe empty
  bool is_default = false;
};

struct PrinterState {
  bool stopped = false;    // the queue is stopped, or takes no jobs
  bool rejecting = false;  // of those, the queue takes no jobs
  bool disabled = false;   // of those, the queue is stopped
  std::string message;     // the server's words for the printer's state, maybe empty
  // The queue passes the bytes on unchanged: the printer's own pitch, margins and
  // orientation hold, whatever a job asks.
  bool raw = false;
};

// Paper size in points (1/72 inch).
struct Media {
  std::string name;   // as the server names it ("iso_a4_210x297mm")
  std::string shown;  // for people ("A4"), or the name
  double width = 0;
  double length = 0;
  bool known() const { return length > 0; }
};

// One paper that a destination lists in media-col-database: its size and the
// margins it prints within, in hundredths of a millimetre (0 on every edge for
// borderless).
struct MediaMargins {
  int width = 0, length = 0;
  int left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const MediaMargins&) const = default;
};

// What a destination says it takes, for the choice of the document it is sent
// (document_choice.h) and the paper that document is drawn on. Empty lists where it
// says nothing.
struct DocumentOffer {
  std::vector<std::string> formats;  // document-format-supported (MIME types)
  std::vector<int> pwg_resolutions;  // pwg-raster-document-resolution-supported, dots an inch
  std::vector<std::string> urf;      // urf-supported keywords ("W8", "RS300-600")
  std::string media_ready;           // the first of media-ready, maybe empty
  std::string sheet_back;            // pwg-raster-document-sheet-back, maybe empty
  // media-*-margin-supported: the margin of each edge (its smallest but a borderless
  // 0), in hundredths of a millimetre; -1 where the destination reports none.
  int left_margin = -1, right_margin = -1, top_margin = -1, bottom_margin = -1;
  // The papers of media-col-database with their own margins; empty where the
  // destination lists none (margins_for() in document_choice.h picks the sheet's).
  std::vector<MediaMargins> media;
};

enum class JobState { pending, held, processing, stopped, cancelled, aborted, completed };

struct JobStatus {
  bool answered = false;  // false: the server gave no answer
  // Where the server answered with an error instead of the job's state, its IPP
  // status ("busy" is 0x0507, "not found" 0x0406); `state` is then the last one it
  // gave. 0 where it gave the state.
  int refusal = 0;
  // The server no longer keeps the job, which it took whole: the job has ended.
  // How is `state` where the job was seen ending; `end_unknown` where it was not.
  bool gone = false;
  bool end_unknown = false;
  JobState state = JobState::pending;
  int sheets_done = -1;  // -1 where the server does not count them
  bool printer_stopped = false;
  // The printer's own words as the server reports them, each maybe empty: its state
  // message ("Connecting to printer."), its state reasons other than "none"
  // ("connecting-to-device, offline-report"), and the job's printer message.
  std::string message;
  std::string reasons;
  std::string job_message;
  // The words say that the printer cannot be reached (the server keeps trying).
  bool unreachable = false;
};

enum class Lookup {
  found,
  unknown,    // the server answered: no such destination (or no default)
  no_server,  // no server answered; `error` says why
};

// The longest a call waits on a server that says nothing.
inline constexpr int call_limit_seconds = 15;

// How a call to the server ended where it did not do what it was asked.
enum class CallStatus {
  answered,   // the server (or the library) answered, and said no
  cancelled,  // the wait hook gave the call up
  timed_out,  // the server said nothing for as long as a call waits
  no_server,  // nothing answers where the server is
};

// Why a call failed, in facts; the print screens put it in words (call_words.h).
struct CallError {
  CallStatus status = CallStatus::answered;
  // Of an answer, what it was about where the server's words are not all of it.
  enum class About {
    server_words,     // the server's own words in `words`, maybe none
    no_such_printer,  // the destination is not the server's
    not_a_printer,    // the address names no printer
    given_up,         // the connection was given up by an earlier call
    no_library,       // libcups cannot be used; the library's lack in `words`
    fault,            // the service failed in itself; the fault's words in `words`
  };
  About about = About::server_words;
  std::string words;
  // Of no_server: where nothing answers, and whether it answered this service before.
  std::string place;
  bool answered_before = false;

  static CallError of(CallStatus status) {
    CallError e;
    e.status = status;
    return e;
  }
  static CallError answer(About about, std::string words = {}) {
    CallError e;
    e.about = about;
    e.words = std::move(words);
    return e;
  }
  static CallError nothing_at(std::string place, bool answered_before = false) {
    CallError e = of(CallStatus::no_server);
    e.place = std::move(place);
    e.answered_before = answered_before;
    return e;
  }
};

using JobOptions = std::vector<std::pair<std::string, std::string>>;

// One job on one destination, with its one document: written piece by piece (the
// first write starts it) and finished, then followed until it ends. A job lives no
// longer than the service that made it, and one service streams one job at a time.
class PrintJob {
 public:
  virtual ~PrintJob() = default;
  virtual int id() const = 0;
  virtual bool write(std::string_view bytes, CallError* error) = 0;
  virtual bool finish(CallError* error) = 0;
  // The job's state, and the state of the printer it was made for.
  virtual JobStatus status() = 0;
  // Takes the job back, also while its document is being written.
  virtual void cancel() = 0;
};

class PrintService {
 public:
  virtual ~PrintService() = default;

  // While a call waits on the server, `keep_waiting` is asked about every tick or
  // so; false gives the call up at once. It may throw (an exit signal): the call then
  // ends, and the exception goes on from it. Calls never wait longer than 15 seconds
  // for a server that says nothing, hook or not.
  virtual void set_wait_hook(std::function<bool()> keep_waiting) = 0;

  // The server's destinations: with a server named (to the service or by
  // CUPS_SERVER), its own queues only; on the default server, its queues and then the
  // printers found on the network. The default comes first. False with `error` when
  // no server answers.
  virtual bool destinations(std::vector<Destination>& out, CallError* error) = 0;
  // Looks up one destination by name, or the default one for an empty name.
  virtual Lookup find_destination(const std::string& name, Destination& out, CallError* error) = 0;
  virtual bool printer_state(const std::string& destination, PrinterState& out, CallError* error) = 0;
  // The destination's default paper; a Media that is not known() when it names none.
  virtual bool default_media(const std::string& destination, Media& out, CallError* error) = 0;

  // Whether the destination prints both sides of a sheet itself
  // (sides=two-sided-long-edge); false with `error` when the server cannot tell.
  virtual bool prints_both_sides(const std::string& destination, bool& out, CallError* error) = 0;

  // What the destination takes; false with `error` when the server cannot tell.
  virtual bool document_offer(const std::string& destination, DocumentOffer& out, CallError* error) = 0;

  // A new job on the destination, its document named `document_name`; null with `error`.
  // The document is plain text unless `options` holds a "document-format" (a MIME
  // type), which names the document's format instead of being a job option.
  virtual std::unique_ptr<PrintJob> create_job(const std::string& destination, const std::string& title,
                                               const std::string& document_name, const JobOptions& options,
                                               CallError* error) = 0;
};

}  // namespace pagetwin
