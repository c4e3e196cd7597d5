// A print service in memory for the print-flow tests: printers with their paper and
// state, and every job with what it was sent. Jobs complete once finished, unless
// the printer is held; the test cancels them or stops printers as a server would.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "print/print_service.h"

namespace pagetwin::testing_support {

class FakePrintService : public PrintService {
 public:
  struct Printer {
    Destination destination;
    Media media;  // not known(): the queue names no paper
    PrinterState state;
    bool held = false;         // finished jobs stay "processing" until cancelled
    bool duplex = false;       // prints both sides itself
    bool unreachable = false;  // the server says it cannot reach the printer
    DocumentOffer offer;       // what it takes: nothing said, unless a test says it
  };
  // What a job was given, as the server would keep it.
  struct Job {
    int id = 0;
    std::string destination, title, document_name;
    JobOptions options;
    std::string bytes;
    bool finished = false;
    JobState state = JobState::pending;
    bool dropped = false;  // the server keeps the job no longer: questions get "not found"
    std::string option(const std::string& name) const {
      for (const auto& [key, value] : options)
        if (key == name) return value;
      return "none";
    }
  };

  // No server answers: every call fails with `reason`.
  std::string no_server;
  // Where not 0, the server answers every question about a job with this IPP error
  // ("busy", 0x0507).
  int refusing = 0;

  Printer& add(const std::string& name, Media media = {}, bool is_default = false, std::string info = {}) {
    printers_.push_back(
        Printer{Destination{name, std::move(info), is_default}, std::move(media), {}, false, false, false, {}});
    return printers_.back();
  }
  Printer* printer(const std::string& name) {
    for (Printer& p : printers_)
      if (p.destination.name == name) return &p;
    return nullptr;
  }
  const std::vector<Job>& jobs() const { return jobs_; }
  std::vector<Job>& jobs() { return jobs_; }
  // The bytes of every job so far, oldest first.
  std::vector<std::string> job_bytes() const {
    std::vector<std::string> out;
    for (const Job& j : jobs_) out.push_back(j.bytes);
    return out;
  }
  // Cancels every job of the printer that has not ended, as `cancel -a` does.
  void cancel_all(const std::string& name) {
    for (Job& j : jobs_)
      if (j.destination == name && !ended(j.state)) j.state = JobState::cancelled;
  }
  // Called with each job as it is finished.
  std::function<void(const Job&)> on_finish;

  // The flow's hook, as the real service keeps it for its waits.
  std::function<bool()> wait_hook;
  void set_wait_hook(std::function<bool()> keep_waiting) override { wait_hook = std::move(keep_waiting); }

  // Called as the server is asked for a printer or for its printers, while the flow
  // waits for the answer; false gives the asking up, as the flow's hook does for Esc.
  std::function<bool()> on_lookup;

  bool destinations(std::vector<Destination>& out, CallError* error) override {
    if (on_lookup && !on_lookup()) return false;
    if (!answers(error)) return false;
    out.clear();
    for (const Printer& p : printers_) out.push_back(p.destination);
    return true;
  }
  Lookup find_destination(const std::string& name, Destination& out, CallError* error) override {
    if (on_lookup && !on_lookup()) return Lookup::no_server;
    if (!answers(error)) return Lookup::no_server;
    for (const Printer& p : printers_)
      if (name.empty() ? p.destination.is_default : p.destination.name == name) {
        out = p.destination;
        return Lookup::found;
      }
    return Lookup::unknown;
  }
  bool printer_state(const std::string& destination, PrinterState& out, CallError* error) override {
    const Printer* p = known(destination, error);
    if (p != nullptr) out = p->state;
    return p != nullptr;
  }
  bool default_media(const std::string& destination, Media& out, CallError* error) override {
    const Printer* p = known(destination, error);
    if (p != nullptr) out = p->media;
    return p != nullptr;
  }
  bool prints_both_sides(const std::string& destination, bool& out, CallError* error) override {
    const Printer* p = known(destination, error);
    out = p != nullptr && p->duplex;
    return p != nullptr;
  }
  bool document_offer(const std::string& destination, DocumentOffer& out, CallError* error) override {
    const Printer* p = known(destination, error);
    if (p != nullptr) out = p->offer;
    return p != nullptr;
  }
  std::unique_ptr<PrintJob> create_job(const std::string& destination, const std::string& title,
                                       const std::string& document_name, const JobOptions& options,
                                       CallError* error) override {
    const Printer* p = known(destination, error);
    if (p == nullptr) return nullptr;
    if (p->state.stopped) {
      if (error != nullptr) *error = said("The printer does not accept jobs.");
      return nullptr;
    }
    Job job;
    job.id = static_cast<int>(jobs_.size()) + 1;
    job.destination = destination;
    job.title = title;
    job.document_name = document_name;
    job.options = options;
    jobs_.push_back(std::move(job));
    return std::make_unique<FakeJob>(*this, jobs_.size() - 1);
  }

 private:
  static bool ended(JobState s) {
    return s == JobState::cancelled || s == JobState::aborted || s == JobState::completed;
  }
  // An answer in the server's own words.
  static CallError said(std::string words) {
    return CallError::answer(CallError::About::server_words, std::move(words));
  }
  bool answers(CallError* error) const {
    if (no_server.empty()) return true;
    if (error != nullptr) *error = said(no_server);
    return false;
  }
  Printer* known(const std::string& name, CallError* error) {
    if (!answers(error)) return nullptr;
    Printer* p = printer(name);
    if (p == nullptr && error != nullptr) *error = CallError::answer(CallError::About::no_such_printer);
    return p;
  }

  class FakeJob : public PrintJob {
   public:
    FakeJob(FakePrintService& service, size_t index) : service_(service), index_(index) {}
    int id() const override { return job().id; }
    bool write(std::string_view bytes, CallError* error) override {
      if (job().state == JobState::cancelled) {
        if (error != nullptr) *error = said("The job was cancelled.");
        return false;
      }
      job().state = JobState::processing;
      job().bytes.append(bytes);
      return true;
    }
    bool finish(CallError* error) override {
      if (job().state == JobState::cancelled) {
        if (error != nullptr) *error = said("The job was cancelled.");
        return false;
      }
      job().finished = true;
      job().state = JobState::processing;
      if (service_.on_finish) service_.on_finish(job());
      return true;
    }
    JobStatus status() override {
      JobStatus status;
      if (!service_.no_server.empty()) return status;
      status.answered = true;
      if (service_.refusing != 0 || job().dropped) {
        // As the real service tells it: the last state, and a dropped job ended.
        status.refusal = job().dropped ? 0x0406 : service_.refusing;
        status.state = job().state;
        status.gone = job().dropped && job().finished;
        status.end_unknown = status.gone && !ended(job().state);
        return status;
      }
      const Printer* p = service_.printer(job().destination);
      if (job().state == JobState::processing && job().finished && !p->held && !p->state.stopped)
        job().state = JobState::completed;
      status.state = job().state;
      status.printer_stopped = p->state.stopped;
      status.message = p->state.message;
      status.unreachable = p->unreachable;
      return status;
    }
    void cancel() override {
      if (!ended(job().state)) job().state = JobState::cancelled;
    }

   private:
    Job& job() const { return service_.jobs_[index_]; }
    FakePrintService& service_;
    size_t index_;
  };

  std::deque<Printer> printers_;  // stays where it is as printers are added
  std::vector<Job> jobs_;
};

}  // namespace pagetwin::testing_support
