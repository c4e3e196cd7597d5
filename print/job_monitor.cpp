#include "print/job_monitor.h"

#include <memory>
#include <utility>

#include "print/call_words.h"

namespace pagetwin {

namespace {

// Cancels a job that is given up, also when the run unwinds (Ctrl-C, a signal).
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

// The job from its creation to its end.
JobOutcome follow_job(PrintService& service, const std::string& printer, const PassJob& pass_job, JobObserver& observer,
                      const JobTimes& times) {
  std::string error;
  CallError refused;
  std::unique_ptr<PrintJob> created =
      service.create_job(printer, pass_job.title, pass_job.document_name, pass_job.options, &refused);
  if (created == nullptr) {
    if (observer.gave_up()) return {JobEnd::given_up, 0, {}};
    return {JobEnd::not_created, 0, call_words(refused)};
  }
  const int job = created->id();
  JobGuard guard(std::move(created));
  observer.created(job);
  // Every end but one the server reached takes the job back: a job whose end is not
  // known (given up, refused, unconfirmed, its printer stopped) must not print later.
  const auto end = [&](JobEnd e, std::string reason = {}) {
    if (e == JobEnd::completed || e == JobEnd::cancelled || e == JobEnd::aborted)
      guard.release();
    else
      guard.cancel();
    return JobOutcome{e, job, std::move(reason)};
  };

  bool given_up = false;
  bool sent = true;
  {
    JobSink sink(guard.job());
    const auto before_page = [&](int64_t done) {
      if (observer.sending(job, done, pass_job.pages)) return true;
      given_up = true;
      return false;
    };
    sent = pass_job.send(sink, before_page, &error);
    if (sent) {
      sent = guard.job().finish(&refused);
      if (!sent) error = call_words(refused);
    }
    given_up |= observer.gave_up();
  }
  if (given_up) return end(JobEnd::given_up);
  if (!sent) {
    // A document the server would not take: the job's own state may say why.
    const JobStatus status = guard.job().status();
    const JobEnd e = status.answered && status.state == JobState::cancelled ? JobEnd::cancelled : JobEnd::refused;
    guard.cancel();
    return end(e, error);
  }
  // Seconds in a row that the printer could not be reached: the waits since the
  // last answer that found it reachable.
  double unreachable_for = 0;
  double waited = 0;   // the wait before this question
  int unanswered = 0;  // questions in a row without an answer
  for (;;) {
    const JobStatus status = guard.job().status();
    if (observer.gave_up()) return end(JobEnd::given_up);
    if (!status.answered) {
      // The whole document reached the server; whether it printed is not known
      // once the server has missed several questions in a row.
      if (++unanswered >= times.unanswered) return end(JobEnd::unconfirmed);
      const std::optional<double> passed = observer.pause(times.poll);
      if (!passed) return end(JobEnd::given_up);
      waited += *passed;
      continue;
    }
    unanswered = 0;
    // The server has dropped the job it took whole, and with it how the job ended.
    if (status.gone && status.end_unknown) return end(JobEnd::unconfirmed);
    unreachable_for = status.unreachable ? unreachable_for + waited : 0;
    observer.progress(JobProgress{job, status, unreachable_for >= times.unreachable});
    switch (status.state) {
      case JobState::completed: return end(JobEnd::completed);
      case JobState::cancelled: return end(JobEnd::cancelled, status.message);
      case JobState::aborted: return end(JobEnd::aborted, status.message);
      default: break;
    }
    if (status.state == JobState::stopped || status.printer_stopped)
      return end(JobEnd::printer_stopped, status.message);
    const std::optional<double> passed = observer.pause(times.poll);
    if (!passed) return end(JobEnd::given_up);
    waited = *passed;
  }
}

}  // namespace

JobOutcome monitor_job(PrintService& service, const std::string& printer, const PassJob& pass_job,
                       JobObserver& observer, const JobTimes& times) {
  const JobOutcome outcome = follow_job(service, printer, pass_job, observer, times);
  observer.ended(outcome);
  return outcome;
}

}  // namespace pagetwin
