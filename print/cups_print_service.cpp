#include "print/cups_print_service.h"

#include <cups/cups.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>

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
  X(pwgMediaForPPD)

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
#define PAGETWIN_CUPS_LOOKUP(name)                                                  \
  api.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));            \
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

bool failed(std::string* error) {
  if (error != nullptr) *error = last_error();
  return false;
}

const char* option(const cups_dest_t* dest, const char* name) {
  return cups().cupsGetOption(name, dest->num_options, dest->options);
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
ipp_t* ask(http_t* http, ipp_op_t operation, const char* uri_attribute, const std::string& uri,
           const char* const* wanted, int wanted_count) {
  ipp_t* request = cups().ippNewRequest(operation);
  cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, uri_attribute, nullptr, uri.c_str());
  cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups().cupsUser());
  cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", wanted_count, nullptr, wanted);
  ipp_t* response = cups().cupsDoRequest(http, request, "/");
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

http_t* connect_to(const ServerPlace& place, int timeout_ms) {
  return cups().httpConnect2(place.host.c_str(), place.port, nullptr, AF_UNSPEC, cups().cupsEncryption(), 1, timeout_ms,
                             nullptr);
}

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

// The service's one connection and the destination looked up last on it.
struct CupsPrintService::State {
  std::string server;  // as given; empty: the library's default
  ServerPlace place;
  http_t* http = nullptr;
  DestHold looked_up;

  ~State() {
    if (http != nullptr) cups().httpClose(http);
  }

  // The named destination (empty: the default), fresh from the server.
  Lookup lookup(const std::string& wanted, std::string* error) {
    looked_up = DestHold{};
    looked_up.dest = cups().cupsGetNamedDest(http, wanted.empty() ? nullptr : wanted.c_str(), nullptr);
    if (looked_up.dest != nullptr) return Lookup::found;
    // The library says "not found" also when no server answered: ask again.
    const ipp_status_t status = cups().cupsLastError();
    if ((status == IPP_STATUS_OK || status == IPP_STATUS_ERROR_NOT_FOUND) && server_answers(error))
      return Lookup::unknown;
    if (error != nullptr && error->empty()) *error = last_error();
    return Lookup::no_server;
  }
  // The named destination, looked up again unless it was the last one.
  cups_dest_t* use(const std::string& wanted, std::string* error) {
    if (looked_up.dest != nullptr && wanted == looked_up.dest->name) return looked_up.dest;
    if (lookup(wanted, error) != Lookup::found) {
      if (error != nullptr && error->empty()) *error = "no such printer";
      return nullptr;
    }
    return looked_up.dest;
  }
  cups_dinfo_t* details(std::string* error) {
    if (looked_up.info == nullptr) looked_up.info = cups().cupsCopyDestInfo(http, looked_up.dest);
    if (looked_up.info == nullptr) failed(error);
    return looked_up.info;
  }
  // Whether the server can be reached at all; when not, why, for the user.
  bool server_answers(std::string* error) const {
    http_t* other = connect_to(place, 5000);
    if (other != nullptr) {
      cups().httpClose(other);
      return true;
    }
    if (error != nullptr) *error = "Nothing answers at " + place.host + ".";
    return false;
  }
};

namespace {

// A job of the service, with the destination it was made for.
class CupsPrintJob : public PrintJob {
 public:
  CupsPrintJob(CupsPrintService::State& service, DestHold dest, int id, std::string document_name)
      : service_(service), dest_(std::move(dest)), id_(id), document_name_(std::move(document_name)) {}
  ~CupsPrintJob() override {
    if (streaming_) cups().cupsFinishDestDocument(service_.http, dest_.dest, dest_.info);
  }

  int id() const override { return id_; }

  bool write(std::string_view bytes, std::string* error) override {
    if (!started_ && !start(error)) return false;
    if (cups().cupsWriteRequestData(service_.http, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE)
      return failed(error);
    return true;
  }

  bool finish(std::string* error) override {
    if (!started_ && !start(error)) return false;
    if (!streaming_) return true;
    streaming_ = false;
    if (cups().cupsFinishDestDocument(service_.http, dest_.dest, dest_.info) > IPP_STATUS_OK_CONFLICTING)
      return failed(error);
    return true;
  }

  JobStatus status() override {
    JobStatus status;
    static const char* const job_wanted[] = {"job-state", "job-media-sheets-completed"};
    char uri[HTTP_MAX_URI];
    cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", id_);
    ipp_t* response = ask(service_.http, IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", uri, job_wanted, 2);
    if (response == nullptr) return status;
    status.answered = true;
    status.state = job_state_of(integer(response, "job-state", IPP_TAG_ENUM, IPP_JSTATE_PENDING));
    status.sheets_done = integer(response, "job-media-sheets-completed", IPP_TAG_INTEGER, -1);
    cups().ippDelete(response);

    static const char* const printer_wanted[] = {"printer-state", "printer-state-message", "printer-is-accepting-jobs"};
    cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                            dest_.dest->name);
    response = ask(service_.http, IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", uri, printer_wanted, 3);
    if (response != nullptr) {
      status.printer_stopped = integer(response, "printer-state", IPP_TAG_ENUM, IPP_PSTATE_IDLE) == IPP_PSTATE_STOPPED;
      status.message = text(response, "printer-state-message");
      cups().ippDelete(response);
    }
    return status;
  }

  void cancel() override {
    if (!streaming_) {
      cups().cupsCancelDestJob(service_.http, dest_.dest, id_);
      return;
    }
    // The service's connection is busy with the document: the job is cancelled over
    // a second one first, so that the part already sent is never printed, and the
    // document's request is then ended.
    http_t* other = connect_to(service_.place, 30000);
    if (other != nullptr) {
      cups().cupsCancelDestJob(other, dest_.dest, id_);
      cups().httpClose(other);
    }
    streaming_ = false;
    cups().cupsFinishDestDocument(service_.http, dest_.dest, dest_.info);
    if (other == nullptr) cups().cupsCancelDestJob(service_.http, dest_.dest, id_);
  }

 private:
  // The page files are plain text; a queue with filters renders them at the job's
  // pitch and line spacing, a raw queue passes them on as they are.
  bool start(std::string* error) {
    started_ = true;
    if (cups().cupsStartDestDocument(service_.http, dest_.dest, dest_.info, id_, document_name_.c_str(),
                                     CUPS_FORMAT_TEXT, 0, nullptr, 1) != HTTP_STATUS_CONTINUE)
      return failed(error);
    streaming_ = true;
    return true;
  }

  CupsPrintService::State& service_;
  DestHold dest_;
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

bool CupsPrintService::ready(std::string* error) {
  if (!cups_loaded(error)) return false;
  if (state_->http != nullptr) return true;
  state_->place = server_place(state_->server);
  state_->http = connect_to(state_->place, 5000);
  if (state_->http != nullptr) return true;
  if (error != nullptr) *error = "Nothing answers at " + state_->place.host + ".";
  return false;
}

bool CupsPrintService::destinations(std::vector<Destination>& out, std::string* error) {
  if (!ready(error)) return false;
  out.clear();
  cups_dest_t* dests = nullptr;
  const int count = cups().cupsGetDests2(state_->http, &dests);
  if (count == 0 && cups().cupsLastError() > IPP_STATUS_OK_CONFLICTING && cups().cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
    if (state_->server_answers(error)) failed(error);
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
}

Lookup CupsPrintService::find_destination(const std::string& name, Destination& out, std::string* error) {
  if (!ready(error)) return Lookup::no_server;
  const Lookup found = state_->lookup(name, error);
  if (found != Lookup::found) return found;
  const cups_dest_t* d = state_->looked_up.dest;
  const char* info = option(d, "printer-info");
  out = Destination{d->name, info != nullptr ? info : "", d->is_default != 0};
  return found;
}

bool CupsPrintService::printer_state(const std::string& destination, PrinterState& out, std::string* error) {
  if (!ready(error)) return false;
  if (state_->lookup(destination, error) != Lookup::found) {
    if (error != nullptr && error->empty()) *error = "no such printer";
    return false;
  }
  const cups_dest_t* d = state_->looked_up.dest;
  const char* state = option(d, "printer-state");
  const char* accepting = option(d, "printer-is-accepting-jobs");
  const char* message = option(d, "printer-state-message");
  out.stopped = (state != nullptr && std::atoi(state) == IPP_PSTATE_STOPPED) ||
                (accepting != nullptr && std::strcmp(accepting, "false") == 0);
  out.message = message != nullptr ? message : "";
  const char* model = option(d, "printer-make-and-model");
  out.raw = model != nullptr && std::strcmp(model, "Local Raw Printer") == 0;
  return true;
}

bool CupsPrintService::default_media(const std::string& destination, Media& out, std::string* error) {
  if (!ready(error)) return false;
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
    ipp_attribute_t* a = cups().cupsFindDestDefault(state_->http, d, info, "media");
    if (a != nullptr && cups().ippGetString(a, 0, nullptr) != nullptr) keyword = cups().ippGetString(a, 0, nullptr);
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
}

std::unique_ptr<PrintJob> CupsPrintService::create_job(const std::string& destination, const std::string& title,
                                                       const std::string& document_name, const JobOptions& options,
                                                       std::string* error) {
  if (!ready(error)) return nullptr;
  cups_dest_t* d = state_->use(destination, error);
  if (d == nullptr) return nullptr;
  cups_dinfo_t* info = state_->details(error);
  if (info == nullptr) return nullptr;
  cups_option_t* cups_options = nullptr;
  int count = 0;
  for (const auto& [option_name, value] : options)
    count = cups().cupsAddOption(option_name.c_str(), value.c_str(), count, &cups_options);
  int job = 0;
  const ipp_status_t status = cups().cupsCreateDestJob(state_->http, d, info, &job, title.c_str(), count, cups_options);
  cups().cupsFreeOptions(count, cups_options);
  if (status > IPP_STATUS_OK_CONFLICTING || job <= 0) {
    failed(error);
    return nullptr;
  }
  // The job takes the destination along; the next lookup fetches it afresh.
  DestHold taken = std::move(state_->looked_up);
  state_->looked_up = DestHold{};
  return std::make_unique<CupsPrintJob>(*state_, std::move(taken), job, document_name);
}

}  // namespace pagetwin
