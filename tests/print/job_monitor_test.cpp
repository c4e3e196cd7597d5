// The job monitor against the fake print service, with an observer that records
// what it is told and answers as a user would: no screen, no clock but the seconds
// the observer says passed.
#include "print/job_monitor.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "print/fake_print_service.h"

namespace pagetwin {
namespace {

using testing_support::FakePrintService;

// Records every call; gives up where told to, and at each pause runs `at_pause`
// with the pause's number (from 0) before the seconds pass.
struct RecordingObserver : JobObserver {
  std::vector<std::string> log;
  std::vector<JobProgress> answers;
  std::optional<JobOutcome> end;  // as ended() was told it
  int give_up_at_page = -1;       // sending() answers false for this page (from 0)
  int give_up_at_pause = -1;
  bool call_given_up = false;  // gave_up() answers true once
  double seconds_per_pause = 0.5;
  std::function<void(int)> at_pause;
  int pauses = 0;

  void created(int job) override { log.push_back("created " + std::to_string(job)); }
  bool sending(int job, int64_t done, int64_t pages) override {
    log.push_back("job " + std::to_string(job) + " page " + std::to_string(done + 1) + "/" + std::to_string(pages));
    return done != give_up_at_page;
  }
  bool gave_up() override { return std::exchange(call_given_up, false); }
  void progress(const JobProgress& p) override { answers.push_back(p); }
  std::optional<double> pause(double seconds) override {
    EXPECT_EQ(seconds, 0.5);
    const int n = pauses++;
    if (at_pause) at_pause(n);
    if (n == give_up_at_pause) return std::nullopt;
    return seconds_per_pause;
  }
  void ended(const JobOutcome& outcome) override {
    EXPECT_FALSE(end.has_value()) << "told of the end twice";
    end = outcome;
  }
};

class JobMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override { service.add("office"); }

  // A job of `pages` pages, each "page N\f".
  static PassJob document(int pages) {
    PassJob job;
    job.pass = Pass::fronts;
    job.title = "report.txt (fronts)";
    job.document_name = "R.1ST";
    job.options = {{"cpi", "12"}};
    job.pages = pages;
    job.send = [pages](ByteSink& sink, const std::function<bool(int64_t)>& before_page, std::string* error) {
      for (int i = 0; i < pages; ++i)
        if (!before_page(i) || !sink.write("page " + std::to_string(i + 1) + "\f", error)) return false;
      return true;
    };
    return job;
  }

  JobOutcome monitor(const PassJob& job) { return monitor_job(service, "office", job, observer); }
  JobState server_state() const { return service.jobs().at(0).state; }

  FakePrintService service;
  RecordingObserver observer;
};

TEST_F(JobMonitorTest, AJobIsToldPageByPageThenFollowedToItsEnd) {
  service.printer("office")->held = true;
  observer.at_pause = [&](int n) {
    if (n == 1) service.printer("office")->held = false;
  };
  const JobOutcome outcome = monitor(document(3));
  EXPECT_EQ(outcome.end, JobEnd::completed);
  EXPECT_EQ(outcome.job, 1);
  EXPECT_EQ(observer.log,
            (std::vector<std::string>{"created 1", "job 1 page 1/3", "job 1 page 2/3", "job 1 page 3/3"}));
  ASSERT_EQ(observer.answers.size(), 3u);
  EXPECT_EQ(observer.answers[0].status.state, JobState::processing);
  EXPECT_EQ(observer.answers[1].status.state, JobState::processing);
  EXPECT_EQ(observer.answers[2].status.state, JobState::completed);
  EXPECT_EQ(observer.answers[2].job, 1);
  ASSERT_EQ(service.jobs().size(), 1u);
  EXPECT_EQ(service.jobs()[0].bytes, "page 1\fpage 2\fpage 3\f");
  EXPECT_EQ(service.jobs()[0].option("cpi"), "12");
  EXPECT_EQ(server_state(), JobState::completed);
  ASSERT_TRUE(observer.end.has_value());
  EXPECT_EQ(observer.end->end, JobEnd::completed);
}

// A server busy with other clients may miss a question about the job: the job is
// followed on to its end. Only several misses in a row leave its end unknown.
TEST_F(JobMonitorTest, AQuestionTheServerMissesIsAskedAgain) {
  struct Case {
    int missed;  // questions in a row without an answer, from the second pause on
    JobEnd end;
  };
  for (const Case& c : {Case{1, JobEnd::completed}, Case{3, JobEnd::completed}, Case{4, JobEnd::unconfirmed}}) {
    SCOPED_TRACE(c.missed);
    FakePrintService fresh;
    fresh.add("office").held = true;
    RecordingObserver o;
    o.at_pause = [&](int n) {
      if (n == 0) fresh.no_server = "busy";
      if (n == c.missed) {
        fresh.no_server.clear();
        fresh.printer("office")->held = false;
      }
    };
    const JobOutcome outcome = monitor_job(fresh, "office", document(1), o);
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(fresh.jobs().at(0).state, c.end == JobEnd::completed ? JobState::completed : JobState::cancelled);
  }
}

// An error the server answers with is an answer: a busy server's job is followed on
// for as long as it is busy, and a job it has dropped has ended, how no one can say,
// which is told at once.
TEST_F(JobMonitorTest, AServerThatAnswersWithAnErrorHasAnswered) {
  struct Case {
    const char* what;
    std::function<void(FakePrintService&)> from_first_pause;
    JobEnd end;
    int pauses;
  };
  const Case cases[] = {
      {"busy for six questions", [](FakePrintService& s) { s.refusing = 0x0507; }, JobEnd::completed, 7},
      {"dropped", [](FakePrintService& s) { s.jobs().at(0).dropped = true; }, JobEnd::unconfirmed, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePrintService fresh;
    fresh.add("office").held = true;
    RecordingObserver o;
    o.at_pause = [&](int n) {
      if (n == 0) c.from_first_pause(fresh);
      if (n == 6) {
        fresh.refusing = 0;
        fresh.printer("office")->held = false;
      }
    };
    const JobOutcome outcome = monitor_job(fresh, "office", document(1), o);
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(o.pauses, c.pauses);
  }
}

// Each way a followed job ends, brought about at the second pause; the job is
// left on the server only where it has ended there.
TEST_F(JobMonitorTest, EachEndWhileTheJobIsFollowed) {
  struct Case {
    const char* name;
    std::function<void(FakePrintService&, RecordingObserver&)> act;
    JobEnd end;
    std::string reason;
    JobState on_server;
    size_t answers;  // the server's answers the observer was told of
  };
  const Case cases[] = {
      {"cancelled on the server", [](FakePrintService& s, RecordingObserver&) { s.cancel_all("office"); },
       JobEnd::cancelled, "", JobState::cancelled, 3},
      {"the printer stops",
       [](FakePrintService& s, RecordingObserver&) {
         s.printer("office")->state.stopped = true;
         s.printer("office")->state.message = "Paper jam.";
       },
       JobEnd::printer_stopped, "Paper jam.", JobState::cancelled, 3},
      // Taken back all the same, in case the server comes back.
      {"the server goes", [](FakePrintService& s, RecordingObserver&) { s.no_server = "gone"; }, JobEnd::unconfirmed,
       "", JobState::cancelled, 2},
      {"Esc in a call to the server", [](FakePrintService&, RecordingObserver& o) { o.call_given_up = true; },
       JobEnd::given_up, "", JobState::cancelled, 2},
      {"Esc in the pause", [](FakePrintService&, RecordingObserver& o) { o.give_up_at_pause = 1; }, JobEnd::given_up,
       "", JobState::cancelled, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePrintService fresh;
    fresh.add("office").held = true;
    RecordingObserver o;
    o.at_pause = [&](int n) {
      if (n == 1) c.act(fresh, o);
    };
    const JobOutcome outcome = monitor_job(fresh, "office", document(1), o);
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(outcome.reason, c.reason);
    EXPECT_EQ(outcome.job, 1);
    ASSERT_EQ(fresh.jobs().size(), 1u);
    EXPECT_EQ(fresh.jobs()[0].state, c.on_server);
    EXPECT_EQ(o.answers.size(), c.answers);
    ASSERT_TRUE(o.end.has_value());
    EXPECT_EQ(o.end->end, c.end);
  }
}

// The ends before the job is followed: not taken, given up while it is sent, its
// document refused.
TEST_F(JobMonitorTest, EachEndBeforeTheJobIsFollowed) {
  struct Case {
    const char* name;
    std::function<void(FakePrintService&, RecordingObserver&, PassJob&)> set_up;
    JobEnd end;
    int job;
    std::string reason;
    std::string bytes;  // what the server got; "-" where no job was made
  };
  const Case cases[] = {
      {"a stopped printer takes no job",
       [](FakePrintService& s, RecordingObserver&, PassJob&) { s.printer("office")->state.stopped = true; },
       JobEnd::not_created, 0, "The printer does not accept jobs.", "-"},
      {"no server", [](FakePrintService& s, RecordingObserver&, PassJob&) { s.no_server = "no answer"; },
       JobEnd::not_created, 0, "no answer", "-"},
      {"Esc while the job was asked for",
       [](FakePrintService& s, RecordingObserver& o, PassJob&) {
         s.no_server = "given up";
         o.call_given_up = true;
       },
       JobEnd::given_up, 0, "", "-"},
      {"Esc before the second page", [](FakePrintService&, RecordingObserver& o, PassJob&) { o.give_up_at_page = 1; },
       JobEnd::given_up, 1, "", "page 1\f"},
      {"Esc in a call while the pages went",
       [](FakePrintService&, RecordingObserver& o, PassJob&) { o.call_given_up = true; }, JobEnd::given_up, 1, "",
       "page 1\fpage 2\f"},
      {"the document is refused",
       [](FakePrintService&, RecordingObserver&, PassJob& j) {
         j.send = [](ByteSink& sink, const std::function<bool(int64_t)>&, std::string* error) {
           sink.write("page 1\f", error);
           *error = "disk full";
           return false;
         };
       },
       JobEnd::refused, 1, "disk full", "page 1\f"},
      {"the job is cancelled on the server as it is sent",
       [](FakePrintService& s, RecordingObserver&, PassJob& j) {
         j.send = [&s](ByteSink& sink, const std::function<bool(int64_t)>&, std::string* error) {
           s.cancel_all("office");
           return sink.write("page 1\f", error);
         };
       },
       JobEnd::cancelled, 1, "The job was cancelled.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePrintService fresh;
    fresh.add("office");
    RecordingObserver o;
    PassJob job = document(2);
    c.set_up(fresh, o, job);
    const JobOutcome outcome = monitor_job(fresh, "office", job, o);
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(outcome.job, c.job);
    EXPECT_EQ(outcome.reason, c.reason);
    EXPECT_TRUE(o.answers.empty()) << "followed, though it ended before";
    ASSERT_TRUE(o.end.has_value());
    EXPECT_EQ(o.end->end, c.end);
    EXPECT_EQ(o.end->job, c.job);
    if (c.bytes == "-") {
      EXPECT_TRUE(fresh.jobs().empty());
      EXPECT_TRUE(o.log.empty());
      continue;
    }
    ASSERT_EQ(fresh.jobs().size(), 1u);
    EXPECT_EQ(fresh.jobs()[0].bytes, c.bytes);
    EXPECT_EQ(fresh.jobs()[0].state, JobState::cancelled) << "a job given up must not print later";
  }
}

// 15 seconds in a row of a printer that cannot be reached, counted in the seconds
// the observer's pauses took: said at the answer that reaches them, not before,
// and counted afresh once the printer answers again.
TEST_F(JobMonitorTest, APrinterUnreachableFor15SecondsIsSaidToBeSo) {
  FakePrintService::Printer& printer = *service.printer("office");
  printer.held = true;
  printer.unreachable = true;
  observer.at_pause = [&](int n) {
    printer.unreachable = n != 32;  // the answer after pause 32 finds it reachable
    if (n == 40) printer.held = false;
  };
  EXPECT_EQ(monitor(document(1)).end, JobEnd::completed);
  std::vector<int> told;
  for (size_t i = 0; i < observer.answers.size(); ++i)
    if (observer.answers[i].unreachable_long) told.push_back(static_cast<int>(i));
  // Answer i comes after i pauses of 0.5 s: 15 s at answer 30. Answer 33 finds the
  // printer reachable; from 34 on the count starts again and reaches 15 s no more.
  EXPECT_EQ(told, (std::vector<int>{30, 31, 32}));
  EXPECT_FALSE(observer.answers.at(33).status.unreachable);
}

// The seconds are the ones the pauses say passed, whatever was asked for.
TEST_F(JobMonitorTest, TheLimitGoesByTheSecondsThatPassed) {
  FakePrintService::Printer& printer = *service.printer("office");
  printer.held = true;
  printer.unreachable = true;
  observer.seconds_per_pause = 9 / 18.2;  // nine ticks of the machine's clock
  observer.at_pause = [&](int n) {
    if (n == 31) printer.held = false;
  };
  EXPECT_EQ(monitor(document(1)).end, JobEnd::completed);
  ASSERT_EQ(observer.answers.size(), 33u);
  EXPECT_FALSE(observer.answers[30].unreachable_long) << "30 pauses of 9 ticks are 14.8 s";
  EXPECT_TRUE(observer.answers[31].unreachable_long);
}

// An early end of the program (Ctrl-C, a signal) unwinds through the monitor: the
// job it follows is cancelled on the way.
TEST_F(JobMonitorTest, AnEarlyEndTakesTheJobBack) {
  service.printer("office")->held = true;
  observer.at_pause = [](int) { throw std::runtime_error("the program ends"); };
  EXPECT_THROW(monitor(document(1)), std::runtime_error);
  EXPECT_EQ(server_state(), JobState::cancelled);
}

}  // namespace
}  // namespace pagetwin
