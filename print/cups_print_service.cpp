#include "print/cups_print_service.h"

#include <cups/cups.h>

#include <dlfcn.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace pagetwin {

namespace {

// libcups is loaded when printing first needs it, not when the program starts: with
// the libraries it brings along it would otherwise add several MiB to the memory of
// every run, printing or not. The table is filled once and read only after that.
#define PAGETWIN_CUPS_FUNCTIONS(X) \
  X(cupsLastErrorString)           \
  X(httpConnect2)                  \
  X(cupsServer)                    \
  X(ippPort)                       \
  X(cupsEncryption)                \
  X(httpClose)                     \
  X(cupsGetOption)                 \
  X(ippNewRequest)                 \
  X(ippAddString)                  \
  X(cupsUser)                      \
  X(ippAddStrings)                 \
  X(cupsDoRequest)                 \
  X(ippGetStatusCode)              \
  X(ippDelete)                     \
  X(ippFindAttribute)              \
  X(ippGetInteger)                 \
  X(ippGetString)                  \
  X(cupsFreeDestInfo)              \
  X(cupsFreeDests)                 \
  X(cupsGetNamedDest)              \
  X(cupsLastError)                 \
  X(cupsCopyDestInfo)              \
  X(cupsGetDests2)                 \
  X(cupsFindDestDefault)           \
  X(cupsAddOption)                 \
  X(cupsCreateDestJob)             \
  X(cupsFreeOptions)               \
  X(cupsStartDestDocument)         \
  X(cupsWriteRequestData)          \
  X(cupsFinishDestDocument)        \
  X(cupsCancelDestJob)             \
  X(httpAssembleURIf)              \
  X(pwgMediaForPWG)                \
  X(pwgMediaForLegacy)             \
  X(pwgMediaForPPD)                \
  X(httpSetTimeout)                \
  X(httpGetFd)                     \
  X(cupsSetServer)                 \
  X(ippGetCount)                   \
  X(cupsGetDestWithURI)            \
  X(cupsConnectDest)               \
  X(ippAddInteger)                 \
  X(ippGetBoolean)                 \
  X(cupsCheckDestSupported)

struct CupsApi {
#define PAGETWIN_CUPS_POINTER(name) decltype(&::name) name = nullptr;
  PAGETWIN_CUPS_FUNCTIONS(PAGETWIN_CUPS_POINTER)
#undef PAGETWIN_CUPS_POINTER
  std::string load_error;  // empty once every function was found
};

CupsApi load_cups() {
  CupsApi api;
  void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    api.load_error = "the CUPS library (libcups2) cannot be loaded";
    return api;
  }
#define PAGETWIN_CUPS_LOOKUP(name)                                       \
  api.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
  if (api.name == nullptr && api.load_error.empty()) api.load_error = "the CUPS library lacks " #name;
  PAGETWIN_CUPS_FUNCTIONS(PAGETWIN_CUPS_LOOKUP)
#undef PAGETWIN_CUPS_LOOKUP
  return api;
}

const CupsApi& cups() {
  static const CupsApi api = load_cups();
  return api;
}

// Whether libcups could be loaded; when not, why, for the user.
bool cups_loaded(std::string* error) {
  if (cups().load_error.empty()) return true;
  if (error != nullptr) *error = cups().load_error;
  return false;
}

std::string last_error() {
  const char* text = cups().cupsLastErrorString();
  return text != nullptr && *text != '\0' ? text : "the print server gave no reason";
}

const char* option(const cups_dest_t* dest, const char* name) {
  return cups().cupsGetOption(name, dest->num_options, dest->options);
}

// Whether the printer's words say it cannot be reached: the reasons a backend sets
// while it cannot connect, or the message CUPS' network backends give then (in
// the server's words; a server set to another language is known by its reasons).
bool says_unreachable(const JobStatus& status) {
  for (const char* reason : {"connecting-to-device", "offline-report", "timed-out", "offline"})
    if (status.reasons.find(reason) != std::string::npos) return true;
  for (const std::string* words : {&status.message, &status.job_message})
    for (const char* phrase : {"may not exist or is unavailable", "not responding", "Unable to connect",
                               "unable to connect", "Network host", "is busy; will retry"})
      if (words->find(phrase) != std::string::npos) return true;
  return false;
}

JobState job_state_of(int ipp_state) {
  switch (ipp_state) {
    case IPP_JSTATE_PENDING: return JobState::pending;
    case IPP_JSTATE_HELD: return JobState::held;
    case IPP_JSTATE_PROCESSING: return JobState::processing;
    case IPP_JSTATE_STOPPED: return JobState::stopped;
    case IPP_JSTATE_CANCELED: return JobState::cancelled;
    case IPP_JSTATE_ABORTED: return JobState::aborted;
    default: return JobState::completed;
  }
}

// Asks the server for some attributes of a job or a printer; null when it did not answer.
// A job is asked about by its printer's URI and `job_id` where one is given.
ipp_t* ask(http_t* http, ipp_op_t operation, const char* uri_attribute, const std::string& uri,
           const char* const* wanted, int wanted_count, const char* resource = "/", int job_id = 0) {
  ipp_t* request = cups().ippNewRequest(operation);
  cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, uri_attribute, nullptr, uri.c_str());
  if (job_id > 0) cups().ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
  cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups().cupsUser());
  cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", wanted_count, nullptr,
                       wanted);
  ipp_t* response = cups().cupsDoRequest(http, request, resource);
  if (response != nullptr && cups().ippGetStatusCode(response) > IPP_STATUS_OK_CONFLICTING) {
    cups().ippDelete(response);
    return nullptr;
  }
  return response;
}

int integer(ipp_t* response, const char* name, ipp_tag_t tag, int missing) {
  ipp_attribute_t* a = cups().ippFindAttribute(response, name, tag);
  return a != nullptr ? cups().ippGetInteger(a, 0) : missing;
}

// The keywords of a multi-valued attribute, joined by ", ", without "none".
std::string keywords(ipp_t* response, const char* name) {
  ipp_attribute_t* a = cups().ippFindAttribute(response, name, IPP_TAG_KEYWORD);
  std::string joined;
  for (int i = 0, n = a != nullptr ? cups().ippGetCount(a) : 0; i < n; ++i) {
    const char* value = cups().ippGetString(a, i, nullptr);
    if (value == nullptr || std::strcmp(value, "none") == 0) continue;
    if (!joined.empty()) joined += ", ";
    joined += value;
  }
  return joined;
}

std::string text(ipp_t* response, const char* name) {
  ipp_attribute_t* a = cups().ippFindAttribute(response, name, IPP_TAG_TEXT);
  const char* value = a != nullptr ? cups().ippGetString(a, 0, nullptr) : nullptr;
  return value != nullptr ? value : "";
}

// Where a server listens: a socket path, or a host and port.
struct ServerPlace {
  std::string host;
  int port = 0;
};

// "host[:port]" or a socket path, read as the library reads its own setting; an
// empty text is the library's default server.
ServerPlace server_place(const std::string& server) {
  if (server.empty()) return ServerPlace{cups().cupsServer(), cups().ippPort()};
  ServerPlace place{server, cups().ippPort()};
  const size_t colon = server.rfind(':');
  if (server.front() != '/' && colon != std::string::npos && colon + 1 < server.size() &&
      server.find_first_not_of("0123456789", colon + 1) == std::string::npos &&
      (server.find(':') == colon || server[colon - 1] == ']')) {
    place.host = server.substr(0, colon);
    place.port = std::stoi(server.substr(colon + 1));
  }
  return place;
}

// A network printer named by its address rather than a queue of the server.
bool is_printer_uri(const std::string& name) { return name.starts_with("ipp://") || name.starts_with("ipps://"); }

// How long a call waits on a server that says nothing before it gives up, and how
// often, while it waits, the caller's hook is asked (about a tick).
constexpr double answer_limit_seconds = 15;
constexpr double overdue_limit_seconds = 1;   // every call, once one went unanswered
constexpr double cancel_limit_seconds = 1;    // taking a job back
constexpr double unwind_limit_seconds = 0.5;  // anything while the program ends
constexpr auto wait_slice = std::chrono::milliseconds(50);

using Clock = std::chrono::steady_clock;

// A destination and its details for job creation, freed with it.
struct DestHold {
  cups_dest_t* dest = nullptr;
  cups_dinfo_t* info = nullptr;

  DestHold() = default;
  DestHold(const DestHold&) = delete;
  DestHold& operator=(const DestHold&) = delete;
  DestHold(DestHold&& other) noexcept : dest(other.dest), info(other.info) {
    other.dest = nullptr, other.info = nullptr;
  }
  DestHold& operator=(DestHold&& other) noexcept {
    std::swap(dest, other.dest);
    std::swap(info, other.info);
    return *this;
  }
  // Reaches the library only for what it handed out, so a run that never printed
  // does not load it on the way out.
  ~DestHold() {
    if (info != nullptr) cups().cupsFreeDestInfo(info);
    if (dest != nullptr) cups().cupsFreeDests(1, dest);
  }
};

}  // namespace

// The service's one connection and the destination looked up last on it, and the
// call under way. Each call's libcups work runs on a thread of its own while the
// caller's thread asks the hook every slice: libcups waits a whole second at the
// start of every request before its own timeout callback is heard, so the keys
// could not be answered from inside it. A call given up has its connections shut
// down, which ends every wait in them at once.
struct CupsPrintService::State {
  std::string server;  // as given; empty: the library's default
  ServerPlace place;
  bool place_known = false;
  bool answered_before = false;  // the service once connected to the server
  http_t* http = nullptr;
  bool dropped = false;  // `http` was shut down by a call given up: connect again
  // A network printer named by its URI is talked to directly, as a driverless
  // client does, over a connection of its own.
  http_t* device = nullptr;
  bool device_dropped = false;
  std::string device_uri;
  char device_resource[256] = "/";
  int connect_cancel = 0;  // set once a call is given up; libcups' connect loops read it
  DestHold looked_up;
  std::string looked_up_as;  // the name or URI it was asked for
  bool looked_up_device = false;

  std::function<bool()> keep_waiting;  // the caller's hook; may throw
  bool overdue = false;                // a call went unanswered: later ones wait briefly
  // The call under way: set by the caller's thread, read by the worker's.
  std::atomic<bool> giving_up{false};
  bool timed_out = false;
  bool hook_refused = false;
  std::exception_ptr thrown;  // what the hook threw, to be thrown again at the end
  std::mutex connections_lock;
  std::vector<http_t*> connections;  // open on the worker, shut down when given up

  ~State() {
    if (http != nullptr) cups().httpClose(http);
    if (device != nullptr) cups().httpClose(device);
  }

  // libcups' timeout callback: the worker's wait ends once the call is given up.
  static int on_wait(http_t*, void* data) { return static_cast<State*>(data)->giving_up ? 0 : 1; }

  // Runs `work` (libcups calls) on a worker while this thread asks the hook every
  // slice; gives up, with its connections shut down, when the hook says no or
  // throws, or when the server has said nothing for `seconds`.
  template <class Work>
  auto call(Work&& work, std::string* error, double seconds = answer_limit_seconds, bool ask_hook = true) {
    if (std::uncaught_exceptions() > 0) seconds = std::min(seconds, unwind_limit_seconds);
    if (overdue) seconds = std::min(seconds, overdue_limit_seconds);
    giving_up = false;
    timed_out = hook_refused = false;
    thrown = nullptr;
    using Result = std::invoke_result_t<Work&>;
    std::optional<Result> result;
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::thread worker([&] {
      settle_worker();
      Result r = work();
      std::lock_guard<std::mutex> hold(lock);
      result.emplace(std::move(r));
      done = true;
      ended.notify_one();
    });
    const Clock::time_point start = Clock::now();
    {
      std::unique_lock<std::mutex> hold(lock);
      while (!ended.wait_for(hold, wait_slice, [&] { return done; })) {
        if (giving_up) {
          shut_down_connections();  // again: libcups may have connected anew
          continue;
        }
        hold.unlock();
        if (std::chrono::duration<double>(Clock::now() - start).count() >= seconds) {
          timed_out = overdue = true;
        } else if (ask_hook && keep_waiting && std::uncaught_exceptions() == 0) {
          try {
            hook_refused = !keep_waiting();
          } catch (...) {
            thrown = std::current_exception();
          }
        }
        if (timed_out || hook_refused || thrown) {
          giving_up = true;
          connect_cancel = 1;
          shut_down_connections();
        }
        hold.lock();
      }
    }
    worker.join();
    if (giving_up) dropped = device_dropped = true;
    connect_cancel = 0;
    if (thrown && std::uncaught_exceptions() == 0) std::rethrow_exception(std::exchange(thrown, nullptr));
    if (error != nullptr && hook_refused) *error = "Cancelled while waiting for the print server.";
    if (error != nullptr && timed_out)
      *error =
          "The print server did not answer for " + std::to_string(static_cast<int>(answer_limit_seconds)) + " seconds.";
    return std::move(*result);
  }

  // Each worker starts with libcups' settings afresh. Where the server is comes
  // from them once; then the worker's own default server is made one that cannot
  // be reached, because libcups falls back to a connection of its own (which no
  // one could shut down) when a request on the service's connection fails.
  void settle_worker() {
    if (!cups_loaded(nullptr)) return;
    if (!place_known) place = server_place(server);
    place_known = true;
    cups().cupsSetServer("/nonexistent/pagetwin-no-server");
  }

  void shut_down_connections() {
    std::lock_guard<std::mutex> hold(connections_lock);
    for (http_t* c : connections) ::shutdown(cups().httpGetFd(c), SHUT_RDWR);
  }
  bool given_up() const { return giving_up; }

  // Loads libcups and connects, again after a call given up; false, with the
  // reason, when it cannot. On the worker.
  bool ready(std::string* error) {
    if (!cups_loaded(error)) return false;
    if (http != nullptr && !dropped) return true;
    if (http != nullptr) close(http);
    http = nullptr;
    dropped = false;
    http = connect_to(5000);
    if (http != nullptr) return answered_before = true;
    if (error != nullptr && !giving_up) *error = nothing_answers();
    return false;
  }

  // A connection for the worker, shut down with the call when it is given up.
  http_t* connect_to(int timeout_ms) {
    http_t* made = cups().httpConnect2(place.host.c_str(), place.port, nullptr, AF_UNSPEC, cups().cupsEncryption(), 1,
                                       timeout_ms, &connect_cancel);
    if (made != nullptr) watch(made);
    return made;
  }
  // A connection of the worker's is heard while it waits, and shut down when given up.
  void watch(http_t* made) {
    cups().httpSetTimeout(made, 0.05, &State::on_wait, this);
    std::lock_guard<std::mutex> hold(connections_lock);
    connections.push_back(made);
    if (giving_up) ::shutdown(cups().httpGetFd(made), SHUT_RDWR);
  }
  void close(http_t* connection) {
    {
      std::lock_guard<std::mutex> hold(connections_lock);
      std::erase(connections, connection);
    }
    cups().httpClose(connection);
  }

  // Ready to talk about `name`: a printer's URI needs only the library.
  bool ready_for(const std::string& name, std::string* error) {
    return is_printer_uri(name) ? cups_loaded(error) : ready(error);
  }

  // The connection for the destination looked up last (or for a job's).
  http_t* link(bool to_device) const { return to_device ? device : http; }

  // The connection to the printer at `uri`, made again after a call given up.
  bool device_ready(const std::string& uri, std::string* error) {
    if (device != nullptr && device_uri == uri && !device_dropped) return true;
    if (device != nullptr) close(device);
    device = nullptr;
    device_dropped = false;
    device_uri = uri;
    DestHold dest;
    dest.dest = cups().cupsGetDestWithURI(nullptr, uri.c_str());
    if (dest.dest != nullptr)
      device = cups().cupsConnectDest(dest.dest, CUPS_DEST_FLAGS_DEVICE, 5000, &connect_cancel, device_resource,
                                      sizeof device_resource, nullptr, nullptr);
    if (device == nullptr) {
      if (error != nullptr && !giving_up) *error = "Nothing answers at " + uri + ".";
      return false;
    }
    watch(device);
    return true;
  }

  // The printer at `uri`, asked directly whether it is there.
  Lookup lookup_uri(const std::string& uri, std::string* error) {
    looked_up = DestHold{};
    looked_up_as = uri;
    looked_up_device = true;
    looked_up.dest = cups().cupsGetDestWithURI(nullptr, uri.c_str());
    if (looked_up.dest == nullptr) {
      if (error != nullptr) *error = "not the address of a printer";
      return Lookup::unknown;
    }
    if (!device_ready(uri, error)) return Lookup::no_server;
    static const char* const wanted[] = {"printer-state"};
    ipp_t* response = ask(device, IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", uri, wanted, 1, device_resource);
    if (response != nullptr) {
      cups().ippDelete(response);
      return Lookup::found;
    }
    if (given_up()) return Lookup::no_server;
    if (cups().cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) return Lookup::unknown;
    failed(error);
    looked_up = DestHold{};
    return Lookup::no_server;
  }

  // The state of the printer at the URI looked up last, asked of the printer itself.
  bool device_state(PrinterState& out, std::string* error) {
    static const char* const wanted[] = {"printer-state", "printer-state-message", "printer-is-accepting-jobs"};
    ipp_t* response = ask(device, IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", device_uri, wanted, 3, device_resource);
    if (response == nullptr) return failed(error);
    out.disabled = integer(response, "printer-state", IPP_TAG_ENUM, IPP_PSTATE_IDLE) == IPP_PSTATE_STOPPED;
    ipp_attribute_t* accepting = cups().ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    out.rejecting = accepting != nullptr && cups().ippGetBoolean(accepting, 0) == 0;
    out.stopped = out.disabled || out.rejecting;
    out.message = text(response, "printer-state-message");
    cups().ippDelete(response);
    return true;
  }

  // The named destination (empty: the default), fresh from the server.
  Lookup lookup(const std::string& wanted, std::string* error) {
    if (is_printer_uri(wanted)) return lookup_uri(wanted, error);
    looked_up = DestHold{};
    looked_up_as = wanted;
    looked_up_device = false;
    looked_up.dest = cups().cupsGetNamedDest(http, wanted.empty() ? nullptr : wanted.c_str(), nullptr);
    if (looked_up.dest != nullptr) return Lookup::found;
    if (given_up()) return Lookup::no_server;
    // The library says "not found" also when no server answered: ask again.
    const ipp_status_t status = cups().cupsLastError();
    if ((status == IPP_STATUS_OK || status == IPP_STATUS_ERROR_NOT_FOUND) && server_answers(error))
      return Lookup::unknown;
    if (error != nullptr && error->empty()) *error = last_error();
    return Lookup::no_server;
  }
  // The named destination, looked up again unless it was the last one.
  cups_dest_t* use(const std::string& wanted, std::string* error) {
    if (looked_up.dest != nullptr && wanted == looked_up_as && (!looked_up_device || device_ready(wanted, error)))
      return looked_up.dest;
    if (lookup(wanted, error) != Lookup::found) {
      if (error != nullptr && error->empty()) *error = "no such printer";
      return nullptr;
    }
    return looked_up.dest;
  }
  cups_dinfo_t* details(std::string* error) {
    if (looked_up.info == nullptr) looked_up.info = cups().cupsCopyDestInfo(link(looked_up_device), looked_up.dest);
    if (looked_up.info == nullptr) failed(error);
    return looked_up.info;
  }
  // A libcups call failed: its reason, unless the server has stopped, which the
  // system's words for a connection gone ("Bad file descriptor", "Broken pipe")
  // would not tell the user. False, for the caller to return.
  bool failed(std::string* error) {
    const ipp_status_t status = cups().cupsLastError();
    const std::string reason = last_error();
    if ((status == IPP_STATUS_ERROR_INTERNAL || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) && !giving_up &&
        !looked_up_device && !server_answers(nullptr)) {
      if (error != nullptr) *error = nothing_answers();
      return false;
    }
    if (error != nullptr) *error = reason;
    return false;
  }

  // Whether the server can be reached at all; when not, why, for the user.
  bool server_answers(std::string* error) {
    http_t* other = connect_to(5000);
    if (other != nullptr) {
      close(other);
      return true;
    }
    if (error != nullptr) *error = nothing_answers();
    return false;
  }
  // Where nothing answers, said as a server that stopped once it had answered.
  std::string nothing_answers() const {
    return (answered_before ? "The print server stopped: nothing answers at " : "Nothing answers at ") + place.host +
           ".";
  }
};

namespace {

// A job of the service, with the destination it was made for. Its calls run as the
// service's do (State::call).
class CupsPrintJob : public PrintJob {
 public:
  CupsPrintJob(CupsPrintService::State& service, DestHold dest, bool device, int id, std::string document_name)
      : service_(service), dest_(std::move(dest)), device_(device), id_(id), document_name_(std::move(document_name)) {}
  ~CupsPrintJob() override {
    if (!streaming_) return;
    service_.call([&] { return cups().cupsFinishDestDocument(http(), dest_.dest, dest_.info); }, nullptr,
                  unwind_limit_seconds, false);
  }

  int id() const override { return id_; }

  bool write(std::string_view bytes, std::string* error) override {
    return service_.call(
        [&] {
          if (!started_ && !start(error)) return false;
          if (cups().cupsWriteRequestData(http(), bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE)
            return service_.failed(error);
          return true;
        },
        error);
  }

  bool finish(std::string* error) override {
    return service_.call(
        [&] {
          if (!started_ && !start(error)) return false;
          if (!streaming_) return true;
          streaming_ = false;
          if (cups().cupsFinishDestDocument(http(), dest_.dest, dest_.info) > IPP_STATUS_OK_CONFLICTING)
            return service_.failed(error);
          return true;
        },
        error);
  }

  JobStatus status() override {
    return service_.call([&] { return ask_status(); }, nullptr);
  }

  // Waits a second at most: a server that does not take the job back at once is
  // not waited on, and the user is told what is known.
  void cancel() override {
    service_.call([&] { return cancel_now(); }, nullptr, cancel_limit_seconds);
  }

 private:
  // The page files are plain text; a queue with filters renders them at the job's
  // pitch and line spacing, a raw queue passes them on as they are.
  bool start(std::string* error) {
    started_ = true;
    if (device_ ? service_.device_dropped : service_.dropped) {
      if (error != nullptr) *error = "The connection to the print server was given up.";
      return false;
    }
    if (cups().cupsStartDestDocument(http(), dest_.dest, dest_.info, id_, document_name_.c_str(), CUPS_FORMAT_TEXT, 0,
                                     nullptr, 1) != HTTP_STATUS_CONTINUE)
      return service_.failed(error);
    streaming_ = true;
    return true;
  }

  JobStatus ask_status() {
    JobStatus status;
    if (!connected()) return status;
    // A queue of the server is asked through the server; a printer at a URI, itself.
    std::string printer_uri;
    const char* resource = "/";
    if (device_) {
      printer_uri = service_.device_uri;
      resource = service_.device_resource;
    } else {
      char uri[HTTP_MAX_URI];
      cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                              dest_.dest->name);
      printer_uri = uri;
    }
    static const char* const job_wanted[] = {"job-state", "job-media-sheets-completed", "job-printer-state-message"};
    ipp_t* response = ask(http(), IPP_OP_GET_JOB_ATTRIBUTES, "printer-uri", printer_uri, job_wanted, 3, resource, id_);
    if (response == nullptr) return status;
    status.answered = true;
    status.state = job_state_of(integer(response, "job-state", IPP_TAG_ENUM, IPP_JSTATE_PENDING));
    status.sheets_done = integer(response, "job-media-sheets-completed", IPP_TAG_INTEGER, -1);
    status.job_message = text(response, "job-printer-state-message");
    cups().ippDelete(response);

    static const char* const printer_wanted[] = {"printer-state", "printer-state-message", "printer-state-reasons",
                                                 "printer-is-accepting-jobs"};
    response = ask(http(), IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", printer_uri, printer_wanted, 4, resource);
    if (response != nullptr) {
      status.printer_stopped = integer(response, "printer-state", IPP_TAG_ENUM, IPP_PSTATE_IDLE) == IPP_PSTATE_STOPPED;
      status.message = text(response, "printer-state-message");
      status.reasons = keywords(response, "printer-state-reasons");
      cups().ippDelete(response);
    }
    status.unreachable = says_unreachable(status);
    return status;
  }

  bool cancel_now() {
    if (!streaming_) {
      if (connected()) cups().cupsCancelDestJob(http(), dest_.dest, id_);
      return true;
    }
    // The service's connection is busy with the document: the job is cancelled over
    // a second one first, so that the part already sent is never printed, and the
    // document's request is then ended.
    http_t* other = device_ ? nullptr : service_.connect_to(5000);
    if (other != nullptr) {
      cups().cupsCancelDestJob(other, dest_.dest, id_);
      service_.close(other);
    }
    streaming_ = false;
    cups().cupsFinishDestDocument(http(), dest_.dest, dest_.info);
    if (other == nullptr) cups().cupsCancelDestJob(http(), dest_.dest, id_);
    return true;
  }

  http_t* http() const { return service_.link(device_); }
  bool connected() { return device_ ? service_.device_ready(service_.device_uri, nullptr) : service_.ready(nullptr); }

  CupsPrintService::State& service_;
  DestHold dest_;
  bool device_;  // a network printer named by its URI
  int id_;
  std::string document_name_;
  bool started_ = false;
  bool streaming_ = false;
};

}  // namespace

CupsPrintService::CupsPrintService(const std::string& server) : state_(std::make_unique<State>()) {
  state_->server = server;
}

CupsPrintService::~CupsPrintService() = default;

void CupsPrintService::set_wait_hook(std::function<bool()> keep_waiting) {
  state_->keep_waiting = std::move(keep_waiting);
}

bool CupsPrintService::destinations(std::vector<Destination>& out, std::string* error) {
  return state_->call(
      [&] {
        if (!state_->ready(error)) return false;
        out.clear();
        cups_dest_t* dests = nullptr;
        const int count = cups().cupsGetDests2(state_->http, &dests);
        if (count == 0 && cups().cupsLastError() > IPP_STATUS_OK_CONFLICTING &&
            cups().cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
          if (!state_->given_up() && state_->server_answers(error)) state_->failed(error);
          return false;
        }
        for (int i = 0; i < count; ++i) {
          const cups_dest_t& d = dests[i];
          if (d.instance != nullptr) continue;  // the user's saved option sets, not printers
          const char* info = option(&d, "printer-info");
          out.push_back(Destination{d.name, info != nullptr ? info : "", d.is_default != 0});
        }
        cups().cupsFreeDests(count, dests);
        return true;
      },
      error);
}

Lookup CupsPrintService::find_destination(const std::string& name, Destination& out, std::string* error) {
  return state_->call(
      [&] {
        if (!state_->ready_for(name, error)) return Lookup::no_server;
        const Lookup found = state_->lookup(name, error);
        if (found == Lookup::found) {
          const cups_dest_t* d = state_->looked_up.dest;
          const char* info = option(d, "printer-info");
          // A printer at a URI keeps its URI as its name: the flow asks for it by that.
          out = Destination{state_->looked_up_device ? name : std::string(d->name), info != nullptr ? info : "",
                            d->is_default != 0};
        }
        return found;
      },
      error);
}

bool CupsPrintService::printer_state(const std::string& destination, PrinterState& out, std::string* error) {
  return state_->call(
      [&] {
        if (!state_->ready_for(destination, error)) return false;
        if (state_->lookup(destination, error) != Lookup::found) {
          if (error != nullptr && error->empty()) *error = "no such printer";
          return false;
        }
        if (state_->looked_up_device) return state_->device_state(out, error);
        const cups_dest_t* d = state_->looked_up.dest;
        const char* state = option(d, "printer-state");
        const char* accepting = option(d, "printer-is-accepting-jobs");
        const char* message = option(d, "printer-state-message");
        out.disabled = state != nullptr && std::atoi(state) == IPP_PSTATE_STOPPED;
        out.rejecting = accepting != nullptr && std::strcmp(accepting, "false") == 0;
        out.stopped = out.disabled || out.rejecting;
        out.message = message != nullptr ? message : "";
        const char* model = option(d, "printer-make-and-model");
        out.raw = model != nullptr && std::strcmp(model, "Local Raw Printer") == 0;
        return true;
      },
      error);
}

bool CupsPrintService::default_media(const std::string& destination, Media& out, std::string* error) {
  return state_->call(
      [&] {
        if (!state_->ready_for(destination, error)) return false;
        out = Media{};
        cups_dest_t* d = state_->use(destination, error);
        if (d == nullptr) return false;
        // The queue's own default first (what lpadmin and lpoptions set), then what the
        // printer reports as its default.
        std::string keyword;
        if (const char* media = option(d, "media")) keyword = media;
        if (keyword.empty()) {
          cups_dinfo_t* info = state_->details(error);
          if (info == nullptr) return false;
          ipp_attribute_t* a = cups().cupsFindDestDefault(state_->link(state_->looked_up_device), d, info, "media");
          if (a != nullptr && cups().ippGetString(a, 0, nullptr) != nullptr)
            keyword = cups().ippGetString(a, 0, nullptr);
        }
        if (keyword.empty()) return true;
        out.name = keyword;
        pwg_media_t* pwg = cups().pwgMediaForPWG(keyword.c_str());
        if (pwg == nullptr) pwg = cups().pwgMediaForLegacy(keyword.c_str());
        if (pwg == nullptr) pwg = cups().pwgMediaForPPD(keyword.c_str());
        if (pwg == nullptr) return true;
        out.shown = pwg->ppd != nullptr ? pwg->ppd : keyword;
        // Hundredths of a millimetre to points.
        out.width = pwg->width * 72.0 / 2540.0;
        out.length = pwg->length * 72.0 / 2540.0;
        return true;
      },
      error);
}

bool CupsPrintService::prints_both_sides(const std::string& destination, bool& out, std::string* error) {
  return state_->call(
      [&] {
        out = false;
        if (!state_->ready_for(destination, error)) return false;
        cups_dest_t* d = state_->use(destination, error);
        if (d == nullptr) return false;
        cups_dinfo_t* info = state_->details(error);
        if (info == nullptr) return false;
        out = cups().cupsCheckDestSupported(state_->link(state_->looked_up_device), d, info, CUPS_SIDES,
                                            CUPS_SIDES_TWO_SIDED_PORTRAIT) != 0;
        return true;
      },
      error);
}

std::unique_ptr<PrintJob> CupsPrintService::create_job(const std::string& destination, const std::string& title,
                                                       const std::string& document_name, const JobOptions& options,
                                                       std::string* error) {
  const int job = state_->call(
      [&] {
        if (!state_->ready_for(destination, error)) return 0;
        cups_dest_t* d = state_->use(destination, error);
        if (d == nullptr) return 0;
        cups_dinfo_t* info = state_->details(error);
        if (info == nullptr) return 0;
        cups_option_t* cups_options = nullptr;
        int count = 0;
        for (const auto& [option_name, value] : options)
          count = cups().cupsAddOption(option_name.c_str(), value.c_str(), count, &cups_options);
        int id = 0;
        const ipp_status_t status = cups().cupsCreateDestJob(state_->link(state_->looked_up_device), d, info, &id,
                                                             title.c_str(), count, cups_options);
        cups().cupsFreeOptions(count, cups_options);
        if (status > IPP_STATUS_OK_CONFLICTING || id <= 0) {
          state_->failed(error);
          return 0;
        }
        return id;
      },
      error);
  const bool device = state_->looked_up_device;
  if (job <= 0 || (device ? state_->device_dropped : state_->dropped)) return nullptr;
  // The job takes the destination along; the next lookup fetches it afresh.
  DestHold taken = std::move(state_->looked_up);
  state_->looked_up = DestHold{};
  state_->looked_up_as.clear();
  return std::make_unique<CupsPrintJob>(*state_, std::move(taken), device, job, document_name);
}

}  // namespace pagetwin
