// What printing needs of a print server, and nothing more: its destinations, the
// state and paper of one, and jobs whose document is streamed in and whose state is
// then followed. The real one talks to CUPS (cups_print_service.h); the tests have a
// fake of their own.
#pragma once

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
  std::string message;     // the server's words for the printer's state, maybe empty
  // The queue passes the bytes on unchanged: the printer's own pitch, margins and
  // orientation hold, whatever a job asks.
  bool raw = false;
};

// Paper size in points (1/72 inch).
struct Media {
  std::string name;  // as the server names it ("iso_a4_210x297mm")
  std::string shown;  // for people ("A4"), or the name
  double width = 0;
  double length = 0;
  bool known() const { return length > 0; }
};

enum class JobState { pending, held, processing, stopped, cancelled, aborted, completed };

struct JobStatus {
  bool answered = false;     // false: the server gave no answer
  JobState state = JobState::pending;
  int sheets_done = -1;      // -1 where the server does not count them
  bool printer_stopped = false;
  std::string message;       // the printer's state message, maybe empty
};

enum class Lookup {
  found,
  unknown,    // the server answered: no such destination (or no default)
  no_server,  // no server answered; `error` says why
};

using JobOptions = std::vector<std::pair<std::string, std::string>>;

// One job on one destination, with its one document: written piece by piece (the
// first write starts it) and finished, then followed until it ends. A job lives no
// longer than the service that made it, and one service streams one job at a time.
class PrintJob {
 public:
  virtual ~PrintJob() = default;
  virtual int id() const = 0;
  virtual bool write(std::string_view bytes, std::string* error) = 0;
  virtual bool finish(std::string* error) = 0;
  // The job's state, and the state of the printer it was made for.
  virtual JobStatus status() = 0;
  // Takes the job back, also while its document is being written.
  virtual void cancel() = 0;
};

class PrintService {
 public:
  virtual ~PrintService() = default;

  // The server's destinations. False with `error` when no server answers.
  virtual bool destinations(std::vector<Destination>& out, std::string* error) = 0;
  // Looks up one destination by name, or the default one for an empty name.
  virtual Lookup find_destination(const std::string& name, Destination& out, std::string* error) = 0;
  virtual bool printer_state(const std::string& destination, PrinterState& out, std::string* error) = 0;
  // The destination's default paper; a Media that is not known() when it names none.
  virtual bool default_media(const std::string& destination, Media& out, std::string* error) = 0;

  // A new job on the destination, its document named `document_name`; null with `error`.
  virtual std::unique_ptr<PrintJob> create_job(const std::string& destination, const std::string& title,
                                               const std::string& document_name, const JobOptions& options,
                                               std::string* error) = 0;
};

}  // namespace pagetwin
