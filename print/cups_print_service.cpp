#include "print/cups_print_service.h"

#include <cups/cups.h>

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <strings.h>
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
  X(cupsGetDestMediaCount)         \
  X(cupsGetDestMediaByIndex)       \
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
  X(cupsCheckDestSupported)        \
  X(ippFindNextAttribute)          \
  X(cupsFindDestSupported)         \
  X(cupsFindDestReady)             \
  X(ippGetResolution)

struct CupsApi {
#define PAGETWIN_CUPS_POINTER(name) decltype(&::name) name = nullptr;
  PAGETWIN_CUPS_FUNCTIONS(PAGETWIN_CUPS_POINTER)
#undef PAGETWIN_CUPS_POINTER
  bool loaded = false;
  std::string lacking;  // the first function the library lacks
};

CupsApi load_cups() {
  CupsApi api;
  void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    return api;
  }
#define PAGETWIN_CUPS_LOOKUP(name)                                       \
  api.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
  if (api.name == nullptr && api.lacking.empty()) api.lacking = #name;
  PAGETWIN_CUPS_FUNCTIONS(PAGETWIN_CUPS_LOOKUP)
#undef PAGETWIN_CUPS_LOOKUP
  api.loaded = api.lacking.empty();
  return api;
}

const CupsApi& cups() {
  static const CupsApi api = load_cups();
  return api;
}

// Whether libcups could be loaded; when not, why, for the user.
bool cups_loaded(CallError* error) {
  if (cups().loaded) return true;
  if (error != nullptr) *error = CallError::answer(CallError::About::no_library, cups().lacking);
  return false;
}

// The server's (or the library's) words for the last call that failed, maybe none.
std::string last_error() {
  const char* text = cups().cupsLastErrorString();
  return text != nullptr ? text : "";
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

bool ended(JobState state) {
  return state == JobState::completed || state == JobState::cancelled || state == JobState::aborted;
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

// Asks the server for some attributes of a job or a printer; null when it did not give
// them. Where it answered with an error instead ("busy", "not found"), that error is
// put in `refused` when one is given; it stays IPP_STATUS_OK where nothing answered.
// A job is asked about by its printer's URI and `job_id` where one is given.
ipp_t* ask(http_t* http, ipp_op_t operation, const char* uri_attribute, const std::string& uri,
           const char* const* wanted, int wanted_count, const char* resource = "/", int job_id = 0,
           ipp_status_t* refused = nullptr) {
  if (refused != nullptr) *refused = IPP_STATUS_OK;
  ipp_t* request = cups().ippNewRequest(operation);
  cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, uri_attribute, nullptr, uri.c_str());
  if (job_id > 0) cups().ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
  cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups().cupsUser());
  cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", wanted_count, nullptr,
                       wanted);
  ipp_t* response = cups().cupsDoRequest(http, request, resource);
  if (response != nullptr && cups().ippGetStatusCode(response) > IPP_STATUS_OK_CONFLICTING) {
    if (refused != nullptr) *refused = cups().ippGetStatusCode(response);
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

// Every string value of an attribute.
std::vector<std::string> strings(ipp_attribute_t* a) {
  std::vector<std::string> out;
  for (int i = 0, n = a != nullptr ? cups().ippGetCount(a) : 0; i < n; ++i)
    if (const char* value = cups().ippGetString(a, i, nullptr)) out.emplace_back(value);
  return out;
}

// The margin of an edge from its -margin-supported values: the smallest but 0, which
// says only that the printer can also print borderless; 0 where it is the only one;
// -1 where there is none.
int smallest_margin(ipp_attribute_t* a) {
  int least = -1;
  bool borderless = false;
  for (int i = 0, n = a != nullptr ? cups().ippGetCount(a) : 0; i < n; ++i) {
    const int v = cups().ippGetInteger(a, i);
    borderless |= v == 0;
    if (v > 0 && (least < 0 || v < least)) least = v;
  }
  return least < 0 && borderless ? 0 : least;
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
constexpr double answer_limit_seconds = call_limit_seconds;
constexpr double overdue_limit_seconds = 1;   // a call after one that went unanswered
constexpr double cancel_limit_seconds = 1;    // taking a job back
constexpr double unwind_limit_seconds = 0.5;  // anything while the program ends
constexpr auto wait_slice = std::chrono::milliseconds(50);
// Once a call is given up, how long its caller waits for the worker to come back
// from libcups (shut-down connections end its waits at once; a lookup on the
// network does not end early). A worker that is not back is left to finish on its
// own: the next call waits for it up to `return_limit`, and fails when it is not
// back by then.
constexpr auto give_up_grace = std::chrono::milliseconds(200);
constexpr auto return_limit = std::chrono::seconds(2);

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

// What one call's work left for its caller: its result, or the fault it threw, and
// the reason it failed. Shared with the worker, which may still hold it after its
// caller gave up on it.
template <class Result>
struct CallBox {
  std::optional<Result> result;
  std::exception_ptr fault;
  CallError reason;
};

CallError fault_error(const std::exception_ptr& fault) {
  CallError e = CallError::answer(CallError::About::fault);
  try {
    std::rethrow_exception(fault);
  } catch (const std::exception& thrown) {
    e.words = thrown.what();
  } catch (...) {
  }
  return e;
}

// Whether nothing was said yet about why a call failed.
bool unsaid(const CallError* e) {
  return e != nullptr && e->status == CallStatus::answered && e->about == CallError::About::server_words &&
         e->words.empty();
}

}  // namespace

// The service's connection and the destination looked up last on it, all touched
// only by the service's one worker thread, which makes every libcups call. The
// caller's thread hands it one call at a time and, while it waits, asks the hook
// every slice: libcups waits a whole second at the start of every request before its
// own timeout callback is heard, so the keys could not be answered from inside it. A
// call given up has its connections shut down, which ends every wait in them at
// once; the caller's thread touches nothing else of the worker's but atomics and
// the list of connections to shut down, under its lock.
struct CupsPrintService::State {
  std::string server;  // as given; empty: the library's default
  Clock* clock = nullptr;
  std::weak_ptr<State> self;

  // The worker's own.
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
  DestHold looked_up;
  std::string looked_up_as;  // the name or URI it was asked for
  bool looked_up_device = false;

  // Set by the caller's thread once a call is given up, read by the worker and by
  // libcups' connect loops (which take a plain int, written here through atomic_ref).
  std::atomic<bool> giving_up{false};
  alignas(std::atomic_ref<int>::required_alignment) int connect_cancel = 0;
  std::mutex connections_lock;
  std::vector<http_t*> connections;  // open on the worker, shut down when given up

  // The caller's own.
  std::function<bool()> keep_waiting;  // the caller's hook; may throw
  bool overdue = false;                // the last call waited out its limit: the next waits briefly

  // The worker and the one call handed to it.
  std::mutex lock;
  std::condition_variable wake, ended;
  std::function<void()> task;
  bool busy = false;  // a task was handed over and has not ended
  bool quit = false;
  std::thread worker;

  ~State() {
    if (http != nullptr) cups().httpClose(http);
    if (device != nullptr) cups().httpClose(device);
  }

  // libcups' timeout callback: the worker's wait ends once the call is given up.
  static int on_wait(http_t*, void* data) { return static_cast<State*>(data)->giving_up ? 0 : 1; }

  void set_connect_cancel(int value) { std::atomic_ref<int>(connect_cancel).store(value); }

  // The worker starts with the first call, with every signal blocked: signals are
  // the caller's thread's to take, and a write to a connection gone fails instead of
  // raising SIGPIPE. It holds the state until it ends.
  void start_worker() {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    worker = std::thread([keep = self.lock()] { keep->work_loop(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }

  void work_loop() {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      wake.wait(hold, [&] { return task != nullptr || quit; });
      if (task == nullptr) return;
      std::function<void()> now = std::move(task);
      task = nullptr;
      hold.unlock();
      now();  // catches what it throws
      if (giving_up) dropped = device_dropped = true;
      hold.lock();
      busy = false;
      ended.notify_all();
    }
  }

  // Ends the worker: it is waited on for a moment, and left to end by itself after
  // the call it is stuck in (it holds the state until then).
  void stop_worker() {
    std::unique_lock<std::mutex> hold(lock);
    quit = true;
    wake.notify_all();
    if (!worker.joinable()) return;
    if (busy) {
      giving_up = true;
      set_connect_cancel(1);
      hold.unlock();
      shut_down_connections();
      hold.lock();
    }
    if (ended.wait_for(hold, return_limit, [&] { return !busy; })) {
      hold.unlock();
      worker.join();
    } else {
      worker.detach();
    }
  }

  // Runs `work` (libcups calls; it takes the reason it failed and returns its
  // result) on the worker while this thread asks the hook every slice; gives up, with
  // its connections shut down, when the hook says no or throws, or when the server
  // has said nothing for `seconds`. `failure` is the result of a call that gave
  // none. `work` must own what it reads: a worker that does not come back in time
  // is left with it.
  template <class Result, class Work>
  Result call(Result failure, Work work, CallError* error, double seconds = answer_limit_seconds,
              bool ask_hook = true) {
    if (std::uncaught_exceptions() > 0) seconds = std::min(seconds, unwind_limit_seconds);
    if (overdue) seconds = std::min(seconds, overdue_limit_seconds);
    auto box = std::make_shared<CallBox<Result>>();
    std::unique_lock<std::mutex> hold(lock);
    if (busy && !ended.wait_for(
                    hold, std::min<std::chrono::duration<double>>(std::chrono::duration<double>(seconds), return_limit),
                    [&] { return !busy; })) {
      // Still held by a call given up before.
      if (error != nullptr) *error = CallError::of(CallStatus::timed_out);
      return failure;
    }
    if (!worker.joinable()) start_worker();
    giving_up = false;
    set_connect_cancel(0);
    busy = true;
    task = [this, box, work = std::move(work)]() mutable {
      try {
        settle_worker();
        box->result.emplace(work(box->reason));
      } catch (...) {
        box->fault = std::current_exception();
      }
    };
    wake.notify_one();

    // The limit holds by the service's clock, and by the steady clock as well, so
    // that a clock that stands still holds nothing up for ever.
    const double start = clock->seconds();
    const auto steady_start = std::chrono::steady_clock::now();
    const auto out_of_time = [&] {
      return clock->seconds() - start >= seconds ||
             std::chrono::duration<double>(std::chrono::steady_clock::now() - steady_start).count() >= seconds;
    };
    bool timed_out = false, hook_refused = false;
    std::exception_ptr thrown;  // what the hook threw, to be thrown again at the end
    std::chrono::steady_clock::time_point gave_up_at;
    while (!ended.wait_for(hold, wait_slice, [&] { return !busy; })) {
      hold.unlock();
      if (giving_up) {
        shut_down_connections();  // again: libcups may have connected anew
        if (std::chrono::steady_clock::now() - gave_up_at >= give_up_grace) {
          hold.lock();
          break;  // the worker is left to come back by itself
        }
      } else {
        if (out_of_time()) {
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
          set_connect_cancel(1);
          gave_up_at = std::chrono::steady_clock::now();
          shut_down_connections();
        }
      }
      hold.lock();
    }
    const bool came_back = !busy;
    hold.unlock();
    // A server that answers again is waited on as long as ever.
    if (came_back && !timed_out && !hook_refused && !thrown) overdue = false;
    if (thrown && std::uncaught_exceptions() == 0) std::rethrow_exception(thrown);
    if (error != nullptr) {
      if (hook_refused)
        *error = CallError::of(CallStatus::cancelled);
      else if (timed_out)
        *error = CallError::of(CallStatus::timed_out);
      else if (came_back && box->fault)
        *error = fault_error(box->fault);
      else if (came_back)
        *error = box->reason;
    }
    if (!came_back || box->fault || !box->result) return failure;
    return std::move(*box->result);
  }

  // Before its first call the worker has libcups' settings afresh. Where the
  // server is comes from them once; then the worker's own default server is made
  // one that cannot be reached, because libcups falls back to a connection of its
  // own (which no one could shut down) when a request on the service's connection
  // fails. On the worker, inside a call, so that what it throws is that call's.
  void settle_worker() {
    if (place_known || !cups_loaded(nullptr)) return;
    place = server_place(server);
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
  bool ready(CallError* error) {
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
  bool ready_for(const std::string& name, CallError* error) {
    return is_printer_uri(name) ? cups_loaded(error) : ready(error);
  }

  // The connection for the destination looked up last (or for a job's).
  http_t* link(bool to_device) const { return to_device ? device : http; }

  // The connection to the printer at `uri`, made again after a call given up.
  bool device_ready(const std::string& uri, CallError* error) {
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
      if (error != nullptr && !giving_up) *error = CallError::nothing_at(uri);
      return false;
    }
    watch(device);
    return true;
  }

  // The printer at `uri`, asked directly whether it is there.
  Lookup lookup_uri(const std::string& uri, CallError* error) {
    looked_up = DestHold{};
    looked_up_as = uri;
    looked_up_device = true;
    looked_up.dest = cups().cupsGetDestWithURI(nullptr, uri.c_str());
    if (looked_up.dest == nullptr) {
      if (error != nullptr) *error = CallError::answer(CallError::About::not_a_printer);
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
  bool device_state(PrinterState& out, CallError* error) {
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
  Lookup lookup(const std::string& wanted, CallError* error) {
    if (is_printer_uri(wanted)) return lookup_uri(wanted, error);
    looked_up = DestHold{};
    looked_up_as = wanted;
    looked_up_device = false;
    // A name the server does not know is not looked for on the network when the
    // server was named (libcups would).
    if (server_named() && !wanted.empty()) {
      std::vector<std::string> queues;
      if (!server_queues(queues, error)) return Lookup::no_server;
      const std::string queue = wanted.substr(0, wanted.find('/'));  // without its instance
      if (std::none_of(queues.begin(), queues.end(),
                       [&](const std::string& q) { return strcasecmp(q.c_str(), queue.c_str()) == 0; }))
        return Lookup::unknown;
    }
    looked_up.dest = cups().cupsGetNamedDest(http, wanted.empty() ? nullptr : wanted.c_str(), nullptr);
    if (looked_up.dest != nullptr) return Lookup::found;
    if (given_up()) return Lookup::no_server;
    // The library says "not found" also when no server answered: ask again.
    const ipp_status_t status = cups().cupsLastError();
    if ((status == IPP_STATUS_OK || status == IPP_STATUS_ERROR_NOT_FOUND) && server_answers(error))
      return Lookup::unknown;
    if (unsaid(error)) error->words = last_error();
    return Lookup::no_server;
  }
  // The named destination, looked up again unless it was the last one.
  cups_dest_t* use(const std::string& wanted, CallError* error) {
    if (looked_up.dest != nullptr && wanted == looked_up_as && (!looked_up_device || device_ready(wanted, error)))
      return looked_up.dest;
    if (lookup(wanted, error) != Lookup::found) {
      if (unsaid(error)) error->about = CallError::About::no_such_printer;
      return nullptr;
    }
    return looked_up.dest;
  }
  cups_dinfo_t* details(CallError* error) {
    if (looked_up.info == nullptr) looked_up.info = cups().cupsCopyDestInfo(link(looked_up_device), looked_up.dest);
    if (looked_up.info == nullptr) failed(error);
    return looked_up.info;
  }
  // A libcups call failed: its reason, unless the server has stopped, which the
  // system's words for a connection gone ("Bad file descriptor", "Broken pipe")
  // would not tell the user. False, for the caller to return.
  bool failed(CallError* error) {
    const ipp_status_t status = cups().cupsLastError();
    const std::string words = last_error();
    if ((status == IPP_STATUS_ERROR_INTERNAL || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) && !giving_up &&
        !looked_up_device && !server_answers(nullptr)) {
      if (error != nullptr) *error = nothing_answers();
      return false;
    }
    if (error != nullptr) *error = CallError::answer(CallError::About::server_words, words);
    return false;
  }

  // Whether the server can be reached at all; when not, why, for the user.
  bool server_answers(CallError* error) {
    http_t* other = connect_to(5000);
    if (other != nullptr) {
      close(other);
      return true;
    }
    if (error != nullptr) *error = nothing_answers();
    return false;
  }
  // Whether the service was told which server to use, by its maker or by
  // CUPS_SERVER: then only that server's queues are offered.
  bool server_named() const {
    const char* from_environment = std::getenv("CUPS_SERVER");
    return !server.empty() || (from_environment != nullptr && *from_environment != '\0');
  }

  // The names of the queues the server itself keeps, asked of it directly: libcups'
  // own lists take in the printers it finds on the network.
  bool server_queues(std::vector<std::string>& names, CallError* error) {
    static const char* const wanted[] = {"printer-name"};
    ipp_t* request = cups().ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups().cupsUser());
    cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, wanted);
    ipp_t* response = cups().cupsDoRequest(http, request, "/");
    if (response == nullptr) return failed(error);
    // A server with no queue says so with "not found".
    const ipp_status_t status = cups().ippGetStatusCode(response);
    if (status > IPP_STATUS_OK_CONFLICTING && status != IPP_STATUS_ERROR_NOT_FOUND) {
      cups().ippDelete(response);
      return failed(error);
    }
    for (ipp_attribute_t* a = cups().ippFindAttribute(response, "printer-name", IPP_TAG_NAME); a != nullptr;
         a = cups().ippFindNextAttribute(response, "printer-name", IPP_TAG_NAME))
      if (const char* name = cups().ippGetString(a, 0, nullptr)) names.emplace_back(name);
    cups().ippDelete(response);
    return true;
  }

  // Where nothing answers, said as a server that stopped once it had answered.
  CallError nothing_answers() const { return CallError::nothing_at(place.host, answered_before); }
};

namespace {

// A job's own part, touched only on the service's worker: the destination it was
// made for and where its document is.
struct JobCore {
  std::shared_ptr<CupsPrintService::State> service;
  DestHold dest;
  bool device = false;  // a network printer named by its URI
  int id = 0;
  std::string document_name;
  std::string format = CUPS_FORMAT_TEXT;
  bool started = false;
  bool streaming = false;
  bool sent_whole = false;  // the server took the whole document
  // The job's state when the server last gave it.
  bool seen = false;
  JobState last_state = JobState::pending;

  http_t* http() const { return service->link(device); }
  bool connected() { return device ? service->device_ready(service->device_uri, nullptr) : service->ready(nullptr); }

  // The page files are plain text, which a queue with filters renders at the job's
  // pitch and line spacing and a raw queue passes on as they are; drawn sheets go in
  // the format they were drawn in.
  bool start(CallError* error) {
    started = true;
    if (device ? service->device_dropped : service->dropped) {
      if (error != nullptr) *error = CallError::answer(CallError::About::given_up);
      return false;
    }
    if (cups().cupsStartDestDocument(http(), dest.dest, dest.info, id, document_name.c_str(), format.c_str(), 0,
                                     nullptr, 1) != HTTP_STATUS_CONTINUE)
      return service->failed(error);
    streaming = true;
    return true;
  }

  bool write(std::string_view bytes, CallError* error) {
    if (!started && !start(error)) return false;
    if (cups().cupsWriteRequestData(http(), bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE)
      return service->failed(error);
    return true;
  }

  bool finish(CallError* error) {
    if (!started && !start(error)) return false;
    if (!streaming) return true;
    streaming = false;
    if (cups().cupsFinishDestDocument(http(), dest.dest, dest.info) > IPP_STATUS_OK_CONFLICTING)
      return service->failed(error);
    sent_whole = true;
    return true;
  }

  JobStatus ask_status() {
    JobStatus status;
    if (!connected()) return status;
    // A queue of the server is asked through the server; a printer at a URI, itself.
    std::string printer_uri;
    const char* resource = "/";
    if (device) {
      printer_uri = service->device_uri;
      resource = service->device_resource;
    } else {
      char uri[HTTP_MAX_URI];
      cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                              dest.dest->name);
      printer_uri = uri;
    }
    static const char* const job_wanted[] = {"job-state", "job-media-sheets-completed", "job-printer-state-message"};
    ipp_status_t refused = IPP_STATUS_OK;
    ipp_t* response =
        ask(http(), IPP_OP_GET_JOB_ATTRIBUTES, "printer-uri", printer_uri, job_wanted, 3, resource, id, &refused);
    if (response == nullptr) {
      if (refused == IPP_STATUS_OK) return status;  // no answer
      // An answer all the same: the server is there, and says why it gives no state.
      status.answered = true;
      status.refusal = refused;
      status.state = last_state;
      // A server keeps a job until it has ended, and may then drop it: a job it
      // took whole and no longer knows has ended, as it was last seen ending where
      // it was, and in a way no one can tell otherwise.
      status.gone = refused == IPP_STATUS_ERROR_NOT_FOUND && sent_whole;
      status.end_unknown = status.gone && !(seen && ended(last_state));
      return status;
    }
    status.answered = true;
    status.state = job_state_of(integer(response, "job-state", IPP_TAG_ENUM, IPP_JSTATE_PENDING));
    seen = true;
    last_state = status.state;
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
    if (!streaming) {
      if (connected()) cups().cupsCancelDestJob(http(), dest.dest, id);
      return true;
    }
    // The service's connection is busy with the document: the job is cancelled over
    // a second one first, so that the part already sent is never printed, and the
    // document's request is then ended.
    http_t* other = device ? nullptr : service->connect_to(5000);
    if (other != nullptr) {
      cups().cupsCancelDestJob(other, dest.dest, id);
      service->close(other);
    }
    streaming = false;
    cups().cupsFinishDestDocument(http(), dest.dest, dest.info);
    if (other == nullptr) cups().cupsCancelDestJob(http(), dest.dest, id);
    return true;
  }

  // A document still open when the job goes is ended.
  bool end() {
    if (!streaming) return true;
    streaming = false;
    cups().cupsFinishDestDocument(http(), dest.dest, dest.info);
    return true;
  }
};

// A job of the service. Its calls run on the service's worker as the service's do
// (State::call), each on a part the worker may keep while a call given up ends.
class CupsPrintJob : public PrintJob {
 public:
  explicit CupsPrintJob(std::shared_ptr<JobCore> core) : core_(std::move(core)), id_(core_->id) {}
  ~CupsPrintJob() override {
    core_->service->call(
        false, [core = core_](CallError&) { return core->end(); }, nullptr, unwind_limit_seconds, false);
  }

  int id() const override { return id_; }

  bool write(std::string_view bytes, CallError* error) override {
    return core_->service->call(
        false, [core = core_, bytes = std::string(bytes)](CallError& reason) { return core->write(bytes, &reason); },
        error);
  }

  bool finish(CallError* error) override {
    return core_->service->call(
        false, [core = core_](CallError& reason) { return core->finish(&reason); }, error);
  }

  JobStatus status() override {
    return core_->service->call(
        JobStatus{}, [core = core_](CallError&) { return core->ask_status(); }, nullptr);
  }

  // Waits a second at most: a server that does not take the job back at once is
  // not waited on, and the user is told what is known.
  void cancel() override {
    core_->service->call(
        false, [core = core_](CallError&) { return core->cancel_now(); }, nullptr, cancel_limit_seconds);
  }

 private:
  std::shared_ptr<JobCore> core_;
  int id_;
};

// A destination as the lists give it.
Destination destination_of(const cups_dest_t& d) {
  const char* info = option(&d, "printer-info");
  return Destination{d.name, info != nullptr ? info : "", d.is_default != 0};
}

}  // namespace

CupsPrintService::CupsPrintService(const std::string& server, Clock& clock) : state_(std::make_shared<State>()) {
  state_->server = server;
  state_->clock = &clock;
  state_->self = state_;
}

CupsPrintService::~CupsPrintService() { state_->stop_worker(); }

void CupsPrintService::set_wait_hook(std::function<bool()> keep_waiting) {
  state_->keep_waiting = std::move(keep_waiting);
}

bool CupsPrintService::destinations(std::vector<Destination>& out, CallError* error) {
  State* s = state_.get();
  std::optional<std::vector<Destination>> list = s->call(
      std::optional<std::vector<Destination>>{},
      [s](CallError& reason) -> std::optional<std::vector<Destination>> {
        if (!s->ready(&reason)) return std::nullopt;
        std::vector<std::string> queues;
        if (!s->server_queues(queues, &reason)) return std::nullopt;
        std::vector<Destination> found;
        if (s->server_named()) {
          // Only the server's own queues: libcups would add the printers it finds on
          // the network to those of a server on this machine, wherever it was told to look.
          for (const std::string& name : queues) {
            cups_dest_t* d = cups().cupsGetNamedDest(s->http, name.c_str(), nullptr);
            if (d == nullptr) continue;  // gone since it was listed
            found.push_back(destination_of(*d));
            cups().cupsFreeDests(1, d);
          }
          if (cups_dest_t* d = cups().cupsGetNamedDest(s->http, nullptr, nullptr)) {
            for (Destination& each : found) each.is_default = each.name == d->name;
            cups().cupsFreeDests(1, d);
          }
        } else {
          cups_dest_t* dests = nullptr;
          const int count = cups().cupsGetDests2(s->http, &dests);
          if (count == 0 && cups().cupsLastError() > IPP_STATUS_OK_CONFLICTING &&
              cups().cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
            if (!s->given_up() && s->server_answers(&reason)) s->failed(&reason);
            return std::nullopt;
          }
          for (int i = 0; i < count; ++i)
            if (dests[i].instance == nullptr)  // the user's saved option sets, not printers
              found.push_back(destination_of(dests[i]));
          cups().cupsFreeDests(count, dests);
          // The server's queues, then the printers found on the network.
          std::stable_partition(found.begin(), found.end(), [&](const Destination& d) {
            return std::find(queues.begin(), queues.end(), d.name) != queues.end();
          });
        }
        std::stable_partition(found.begin(), found.end(), [](const Destination& d) { return d.is_default; });
        return found;
      },
      error);
  if (!list) return false;
  out = std::move(*list);
  return true;
}

Lookup CupsPrintService::find_destination(const std::string& name, Destination& out, CallError* error) {
  State* s = state_.get();
  auto [lookup, found] = s->call(
      std::pair<Lookup, Destination>{Lookup::no_server, {}},
      [s, name](CallError& reason) -> std::pair<Lookup, Destination> {
        if (!s->ready_for(name, &reason)) return {Lookup::no_server, {}};
        const Lookup looked = s->lookup(name, &reason);
        if (looked != Lookup::found) return {looked, {}};
        Destination d = destination_of(*s->looked_up.dest);
        // A printer at a URI keeps its URI as its name: the flow asks for it by that.
        if (s->looked_up_device) d.name = name;
        return {looked, std::move(d)};
      },
      error);
  if (lookup == Lookup::found) out = std::move(found);
  return lookup;
}

bool CupsPrintService::printer_state(const std::string& destination, PrinterState& out, CallError* error) {
  State* s = state_.get();
  std::optional<PrinterState> told = s->call(
      std::optional<PrinterState>{},
      [s, destination](CallError& reason) -> std::optional<PrinterState> {
        if (!s->ready_for(destination, &reason)) return std::nullopt;
        if (s->lookup(destination, &reason) != Lookup::found) {
          if (unsaid(&reason)) reason.about = CallError::About::no_such_printer;
          return std::nullopt;
        }
        PrinterState state;
        if (s->looked_up_device) {
          if (!s->device_state(state, &reason)) return std::nullopt;
          return state;
        }
        const cups_dest_t* d = s->looked_up.dest;
        const char* printer_state = option(d, "printer-state");
        const char* accepting = option(d, "printer-is-accepting-jobs");
        const char* message = option(d, "printer-state-message");
        state.disabled = printer_state != nullptr && std::atoi(printer_state) == IPP_PSTATE_STOPPED;
        state.rejecting = accepting != nullptr && std::strcmp(accepting, "false") == 0;
        state.stopped = state.disabled || state.rejecting;
        state.message = message != nullptr ? message : "";
        const char* model = option(d, "printer-make-and-model");
        state.raw = model != nullptr && std::strcmp(model, "Local Raw Printer") == 0;
        return state;
      },
      error);
  if (!told) return false;
  out = std::move(*told);
  return true;
}

bool CupsPrintService::default_media(const std::string& destination, Media& out, CallError* error) {
  State* s = state_.get();
  std::optional<Media> told = s->call(
      std::optional<Media>{},
      [s, destination](CallError& reason) -> std::optional<Media> {
        if (!s->ready_for(destination, &reason)) return std::nullopt;
        Media media;
        cups_dest_t* d = s->use(destination, &reason);
        if (d == nullptr) return std::nullopt;
        // The queue's own default first (what lpadmin and lpoptions set), then what the
        // printer reports as its default.
        std::string keyword;
        if (const char* named = option(d, "media")) keyword = named;
        if (keyword.empty()) {
          cups_dinfo_t* info = s->details(&reason);
          if (info == nullptr) return std::nullopt;
          ipp_attribute_t* a = cups().cupsFindDestDefault(s->link(s->looked_up_device), d, info, "media");
          if (a != nullptr && cups().ippGetString(a, 0, nullptr) != nullptr)
            keyword = cups().ippGetString(a, 0, nullptr);
        }
        if (keyword.empty()) return media;
        media.name = keyword;
        pwg_media_t* pwg = cups().pwgMediaForPWG(keyword.c_str());
        if (pwg == nullptr) pwg = cups().pwgMediaForLegacy(keyword.c_str());
        if (pwg == nullptr) pwg = cups().pwgMediaForPPD(keyword.c_str());
        if (pwg == nullptr) return media;
        media.shown = pwg->ppd != nullptr ? pwg->ppd : keyword;
        // Hundredths of a millimetre to points.
        media.width = pwg->width * 72.0 / 2540.0;
        media.length = pwg->length * 72.0 / 2540.0;
        return media;
      },
      error);
  out = told ? std::move(*told) : Media{};
  return told.has_value();
}

bool CupsPrintService::prints_both_sides(const std::string& destination, bool& out, CallError* error) {
  State* s = state_.get();
  std::optional<bool> told = s->call(
      std::optional<bool>{},
      [s, destination](CallError& reason) -> std::optional<bool> {
        if (!s->ready_for(destination, &reason)) return std::nullopt;
        cups_dest_t* d = s->use(destination, &reason);
        if (d == nullptr) return std::nullopt;
        cups_dinfo_t* info = s->details(&reason);
        if (info == nullptr) return std::nullopt;
        return cups().cupsCheckDestSupported(s->link(s->looked_up_device), d, info, CUPS_SIDES,
                                             CUPS_SIDES_TWO_SIDED_PORTRAIT) != 0;
      },
      error);
  out = told.value_or(false);
  return told.has_value();
}

bool CupsPrintService::document_offer(const std::string& destination, DocumentOffer& out, CallError* error) {
  State* s = state_.get();
  std::optional<DocumentOffer> told = s->call(
      std::optional<DocumentOffer>{},
      [s, destination](CallError& reason) -> std::optional<DocumentOffer> {
        if (!s->ready_for(destination, &reason)) return std::nullopt;
        cups_dest_t* d = s->use(destination, &reason);
        if (d == nullptr) return std::nullopt;
        cups_dinfo_t* info = s->details(&reason);
        if (info == nullptr) return std::nullopt;
        http_t* http = s->link(s->looked_up_device);
        const auto supported = [&](const char* name) { return cups().cupsFindDestSupported(http, d, info, name); };
        DocumentOffer offer;
        offer.formats = strings(supported("document-format"));
        offer.urf = strings(supported("urf"));
        if (ipp_attribute_t* a = supported("pwg-raster-document-resolution")) {
          for (int i = 0, n = cups().ippGetCount(a); i < n; ++i) {
            int y = 0;
            ipp_res_t units = IPP_RES_PER_INCH;
            int x = cups().ippGetResolution(a, i, &y, &units);
            if (units == IPP_RES_PER_CM) x = static_cast<int>(x * 2.54 + 0.5);
            if (x > 0) offer.pwg_resolutions.push_back(x);
          }
        }
        const std::vector<std::string> ready = strings(cups().cupsFindDestReady(http, d, info, "media"));
        if (!ready.empty()) offer.media_ready = ready.front();
        offer.left_margin = smallest_margin(supported("media-left-margin"));
        offer.right_margin = smallest_margin(supported("media-right-margin"));
        offer.top_margin = smallest_margin(supported("media-top-margin"));
        offer.bottom_margin = smallest_margin(supported("media-bottom-margin"));
        // Each paper's own margins, from media-col-database.
        for (int i = 0, n = cups().cupsGetDestMediaCount(http, d, info, CUPS_MEDIA_FLAGS_DEFAULT); i < n; ++i) {
          cups_size_t size{};
          if (cups().cupsGetDestMediaByIndex(http, d, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size) == 0) continue;
          offer.media.push_back(MediaMargins{size.width, size.length, size.left, size.right, size.top, size.bottom});
        }
        // How a printer at an address takes the backs of two-sided raster; a queue
        // of the server gets PDF, where its filters see to it.
        if (s->looked_up_device) {
          static const char* const wanted[] = {"pwg-raster-document-sheet-back"};
          if (ipp_t* response = ask(s->device, IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", s->device_uri, wanted, 1,
                                    s->device_resource)) {
            const std::vector<std::string> back =
                strings(cups().ippFindAttribute(response, "pwg-raster-document-sheet-back", IPP_TAG_KEYWORD));
            if (!back.empty()) offer.sheet_back = back.front();
            cups().ippDelete(response);
          }
        }
        return offer;
      },
      error);
  out = told ? std::move(*told) : DocumentOffer{};
  return told.has_value();
}

std::unique_ptr<PrintJob> CupsPrintService::create_job(const std::string& destination, const std::string& title,
                                                       const std::string& document_name, const JobOptions& options,
                                                       CallError* error) {
  State* s = state_.get();
  std::shared_ptr<JobCore> core = s->call(
      std::shared_ptr<JobCore>{},
      [s, keep = state_, destination, title, document_name, options](CallError& reason) -> std::shared_ptr<JobCore> {
        if (!s->ready_for(destination, &reason)) return nullptr;
        cups_dest_t* d = s->use(destination, &reason);
        if (d == nullptr) return nullptr;
        cups_dinfo_t* info = s->details(&reason);
        if (info == nullptr) return nullptr;
        cups_option_t* cups_options = nullptr;
        int count = 0;
        std::string format = CUPS_FORMAT_TEXT;
        for (const auto& [option_name, value] : options) {
          if (option_name == "document-format") {
            format = value;
            continue;
          }
          count = cups().cupsAddOption(option_name.c_str(), value.c_str(), count, &cups_options);
        }
        int id = 0;
        const ipp_status_t status =
            cups().cupsCreateDestJob(s->link(s->looked_up_device), d, info, &id, title.c_str(), count, cups_options);
        cups().cupsFreeOptions(count, cups_options);
        if (status > IPP_STATUS_OK_CONFLICTING || id <= 0) {
          s->failed(&reason);
          return nullptr;
        }
        if (s->given_up()) return nullptr;
        // The job takes the destination along; the next lookup fetches it afresh.
        auto made = std::make_shared<JobCore>();
        made->service = keep;
        made->device = s->looked_up_device;
        made->id = id;
        made->document_name = document_name;
        made->format = format;
        made->dest = std::move(s->looked_up);
        s->looked_up = DestHold{};
        s->looked_up_as.clear();
        return made;
      },
      error);
  if (core == nullptr) return nullptr;
  return std::make_unique<CupsPrintJob>(std::move(core));
}

}  // namespace pagetwin
