// The CUPS print service against real CUPS servers of the test's own: the
// destinations and their paper, a job's bytes and the options the server kept, a job
// taken back while it is written, and each service on its own server. Two whole
// print runs go through it end to end.
#include "print/cups_print_service.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "print/call_words.h"
#include "print/print_flow.h"
#include "print/print_test_support.h"
#include "print/private_cups.h"
#include "screen/screen_context.h"
#include "scripted_machine.h"
#include "test_support.h"

namespace pagetwin {
namespace {

using testing_support::blank_page;
using testing_support::page;
using testing_support::PrivateCups;
using testing_support::read_file;
using testing_support::ScopedEnv;
using testing_support::ScratchDir;
using testing_support::SilentServer;
using testing_support::write_file;

class CupsPrintServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server's filters run as another user and reach its spool through here.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all & ~std::filesystem::perms::others_write &
                                                 ~std::filesystem::perms::group_write);
    std::filesystem::create_directories(dir.file("cups"));
    cups = std::make_unique<PrivateCups>(dir.file("cups"));
    if (!cups->ready()) GTEST_SKIP() << "no private CUPS server: " << cups->why();
    ASSERT_TRUE(cups->add_queue("office", "iso_a4_210x297mm"));
    service = std::make_unique<CupsPrintService>(cups->socket_path());
  }

  // A job's document written in two pieces and finished; its id.
  int print(CupsPrintService& on, const std::string& printer, const JobOptions& options, const std::string& bytes) {
    CallError error;
    std::unique_ptr<PrintJob> job = on.create_job(printer, "report.txt (fronts)", "R.1ST", options, &error);
    EXPECT_NE(job, nullptr) << call_words(error);
    if (job == nullptr) return 0;
    const size_t half = bytes.size() / 2;
    EXPECT_TRUE(job->write(std::string_view(bytes).substr(0, half), &error)) << call_words(error);
    EXPECT_TRUE(job->write(std::string_view(bytes).substr(half), &error)) << call_words(error);
    EXPECT_TRUE(job->finish(&error)) << call_words(error);
    for (int i = 0; i < 200; ++i) {
      const JobStatus status = job->status();
      EXPECT_TRUE(status.answered);
      if (status.state == JobState::completed) break;
      usleep(50'000);
    }
    return job->id();
  }

  // Page files of one page each, and a request to print them on `destination`.
  PrintRequest one_page_each(const std::string& destination) {
    write_file(dir.file("R.1ST"), page(1));
    write_file(dir.file("R.2ND"), page(2));
    PrintRequest r;
    r.odd_file = dir.file("R.1ST");
    r.even_file = dir.file("R.2ND");
    r.title = "report.txt";
    r.destination = destination;
    return r;
  }

  ScratchDir dir;
  // The user's own ~/.cups/lpoptions could name another default printer.
  ScopedEnv home{"HOME", dir.file("home")};
  ScopedEnv config{"XDG_CONFIG_HOME", dir.file("home/.config")};
  ScopedEnv no_lpdest{"LPDEST", nullptr};
  ScopedEnv no_printer{"PRINTER", nullptr};
  ScopedEnv no_server{"CUPS_SERVER", nullptr};
  std::unique_ptr<PrivateCups> cups;
  std::unique_ptr<CupsPrintService> service;
};

TEST_F(CupsPrintServiceTest, TheDestinationsTheDefaultAndTheirPaper) {
  ASSERT_TRUE(cups->add_queue("lab", "", true));
  std::vector<Destination> list;
  CallError error;
  ASSERT_TRUE(service->destinations(list, &error)) << call_words(error);
  ASSERT_EQ(list.size(), 2u);
  for (const Destination& d : list) EXPECT_EQ(d.is_default, d.name == "lab") << d.name;

  Destination found;
  EXPECT_EQ(service->find_destination("", found, &error), Lookup::found);
  EXPECT_EQ(found.name, "lab");
  EXPECT_EQ(service->find_destination("office", found, &error), Lookup::found);
  EXPECT_EQ(found.name, "office");
  EXPECT_EQ(service->find_destination("nowhere", found, &error), Lookup::unknown);

  Media media;
  ASSERT_TRUE(service->default_media("office", media, &error)) << call_words(error);
  EXPECT_EQ(media.shown, "A4");
  EXPECT_NEAR(media.length, 841.89, 0.01);
  ASSERT_TRUE(service->default_media("lab", media, &error)) << call_words(error);
  EXPECT_FALSE(media.known()) << "a raw queue that names no paper";

  PrinterState state;
  ASSERT_TRUE(service->printer_state("office", state, &error));
  EXPECT_FALSE(state.stopped);
  EXPECT_TRUE(state.raw) << "the test's queues pass the bytes on as they are";
  ASSERT_EQ(cups->command({"cupsdisable", "office"}), 0);
  ASSERT_TRUE(service->printer_state("office", state, &error));
  EXPECT_TRUE(state.stopped);
  EXPECT_TRUE(state.disabled);
  EXPECT_FALSE(state.rejecting);
  ASSERT_EQ(cups->command({"cupsenable", "office"}), 0);
  ASSERT_EQ(cups->command({"cupsreject", "office"}), 0);
  ASSERT_TRUE(service->printer_state("office", state, &error));
  EXPECT_TRUE(state.stopped);
  EXPECT_FALSE(state.disabled);
  EXPECT_TRUE(state.rejecting);
}

// A fault in the service's own work (here a port no number type holds) ends the
// call that met it, told as the service's failure, and not the program.
TEST_F(CupsPrintServiceTest, AFaultInTheServiceEndsOnlyTheCall) {
  CupsPrintService odd("127.0.0.1:99999999999999999999");
  std::vector<Destination> list;
  CallError error;
  EXPECT_FALSE(odd.destinations(list, &error));
  EXPECT_EQ(error.status, CallStatus::answered);
  EXPECT_EQ(error.about, CallError::About::fault) << call_words(error);
  error = {};
  Destination found;
  EXPECT_EQ(odd.find_destination("office", found, &error), Lookup::no_server);
  EXPECT_EQ(error.about, CallError::About::fault) << call_words(error);
  // The service beside it goes on.
  EXPECT_TRUE(service->destinations(list, &error)) << call_words(error);
}

// A server that died after the service connected: the reason says it stopped,
// not the system's words for the connection that went.
TEST_F(CupsPrintServiceTest, AServerThatDiedIsSaidToHaveStopped) {
  Destination found;
  CallError error;
  ASSERT_EQ(service->find_destination("office", found, &error), Lookup::found);
  cups->stop();
  for (int call = 0; call < 2; ++call) {
    error = {};
    if (call == 0)
      EXPECT_EQ(service->find_destination("lab", found, &error), Lookup::no_server);
    else
      EXPECT_EQ(service->create_job("office", "t", "d", {}, &error), nullptr);
    EXPECT_EQ(error.status, CallStatus::no_server) << call_words(error);
    EXPECT_EQ(error.place, cups->socket_path());
    EXPECT_TRUE(error.answered_before) << "said as a server that stopped";
  }
}

TEST_F(CupsPrintServiceTest, NoServerSaysWhereNothingAnswers) {
  CupsPrintService nothing(dir.file("no-such-server.sock"));
  std::vector<Destination> list;
  CallError error;
  EXPECT_FALSE(nothing.destinations(list, &error));
  EXPECT_EQ(error.status, CallStatus::no_server);
  EXPECT_TRUE(error.place.ends_with("/no-such-server.sock")) << call_words(error);
  EXPECT_FALSE(error.answered_before);
  Destination found;
  error = {};
  EXPECT_EQ(nothing.find_destination("office", found, &error), Lookup::no_server);
  EXPECT_EQ(error.status, CallStatus::no_server);
  EXPECT_TRUE(error.place.ends_with("/no-such-server.sock")) << call_words(error);
  error = {};
  EXPECT_EQ(nothing.create_job("office", "t", "d", {}, &error), nullptr);
  EXPECT_EQ(error.status, CallStatus::no_server);
}

TEST_F(CupsPrintServiceTest, AJobReachesThePrinterWithItsOptions) {
  const std::string bytes = page(1, 12) + page(3, 12);
  const int id = print(*service, "office",
                       {{"cpi", "12"}, {"lpi", "6"}, {"page-top", "0"}, {"orientation-requested", "6"}}, bytes);
  const std::vector<std::string> jobs = cups->listener().wait_for(1, 20);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0] == bytes);
  const auto attributes = cups->job_attributes(id);
  EXPECT_EQ(attributes.at("cpi"), "12");
  EXPECT_EQ(attributes.at("lpi"), "6");
  EXPECT_EQ(attributes.at("page-top"), "0");
  EXPECT_EQ(attributes.at("orientation-requested"), "reverse-portrait");
  EXPECT_EQ(attributes.at("job-name"), "report.txt (fronts)");
  EXPECT_EQ(attributes.at("job-state"), "completed");
}

TEST_F(CupsPrintServiceTest, AJobTakenBackWhileItIsWrittenNeverPrints) {
  CallError error;
  std::unique_ptr<PrintJob> job = service->create_job("office", "report.txt (fronts)", "R.1ST", {}, &error);
  ASSERT_NE(job, nullptr) << call_words(error);
  ASSERT_TRUE(job->write(page(1), &error)) << call_words(error);
  job->cancel();
  EXPECT_EQ(cups->job_attributes(job->id()).at("job-state"), "canceled");
  EXPECT_EQ(job->status().state, JobState::cancelled);
  // The service goes on: the next job prints.
  print(*service, "office", {}, page(2));
  const std::vector<std::string> jobs = cups->listener().wait_for(1, 20);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0] == page(2));
}

// A job the server has dropped is an answer, not silence: it ended, as last seen
// where it was seen ending, and else in a way the status says is not known.
TEST_F(CupsPrintServiceTest, AJobTheServerDroppedHasEnded) {
  CallError error;
  struct Case {
    const char* what;
    bool seen_ending;
  };
  for (const Case c : {Case{"seen completed", true}, Case{"dropped unseen", false}}) {
    SCOPED_TRACE(c.what);
    cups->listener().hold(!c.seen_ending);  // unseen: it is dropped while it waits on the printer
    std::unique_ptr<PrintJob> job = service->create_job("office", "report.txt (fronts)", "R.1ST", {}, &error);
    ASSERT_NE(job, nullptr) << call_words(error);
    ASSERT_TRUE(job->write(page(1), &error)) << call_words(error);
    ASSERT_TRUE(job->finish(&error)) << call_words(error);
    JobStatus status = job->status();
    for (int i = 0; c.seen_ending && status.state != JobState::completed && i < 200; ++i) {
      usleep(50'000);
      status = job->status();
    }
    ASSERT_TRUE(status.answered);
    ASSERT_FALSE(status.gone);
    // The server drops every job of the queue, without this service asking between;
    // a job at its printer is stopped first, and dropped once it has ended.
    const auto kept = [&] {
      const std::vector<int> ids = cups->job_ids();
      return std::find(ids.begin(), ids.end(), job->id()) != ids.end();
    };
    std::string said;
    for (int i = 0; i < 100 && kept(); ++i) {
      ASSERT_EQ(cups->command({"cancel", "-a", "-x", "office"}, &said), 0) << said;
      usleep(50'000);
    }
    ASSERT_FALSE(kept());
    status = job->status();
    EXPECT_TRUE(status.answered) << "an error reply is an answer";
    EXPECT_EQ(status.refusal, 0x0406) << "not found";
    EXPECT_TRUE(status.gone);
    EXPECT_EQ(status.end_unknown, !c.seen_ending);
    if (c.seen_ending) {
      EXPECT_EQ(status.state, JobState::completed);
    }
    cups->listener().hold(false);
  }
}

TEST_F(CupsPrintServiceTest, TwoServicesEachTalkToTheirOwnServer) {
  ScratchDir other_dir;
  std::filesystem::permissions(other_dir.path(), std::filesystem::perms::all & ~std::filesystem::perms::others_write &
                                                     ~std::filesystem::perms::group_write);
  std::filesystem::create_directories(other_dir.file("cups"));
  PrivateCups other(other_dir.file("cups"));
  if (!other.ready()) GTEST_SKIP() << "no second private CUPS server: " << other.why();
  ASSERT_TRUE(other.add_queue("annex"));
  CupsPrintService second(other.socket_path());
  // Each asked in turn, the first again after the second has been used.
  for (int round = 0; round < 2; ++round) {
    for (auto [on, name] : {std::pair<CupsPrintService*, const char*>{service.get(), "office"},
                            std::pair<CupsPrintService*, const char*>{&second, "annex"}}) {
      std::vector<Destination> list;
      CallError error;
      ASSERT_TRUE(on->destinations(list, &error)) << call_words(error);
      ASSERT_EQ(list.size(), 1u) << name;
      EXPECT_EQ(list[0].name, name);
    }
  }
  print(*service, "office", {}, page(1));
  print(second, "annex", {}, page(2));
  ASSERT_EQ(cups->listener().wait_for(1, 20).size(), 1u);
  ASSERT_EQ(other.listener().wait_for(1, 20).size(), 1u);
  EXPECT_TRUE(cups->listener().jobs()[0] == page(1));
  EXPECT_TRUE(other.listener().jobs()[0] == page(2));
}

std::vector<std::string> names_of(const std::vector<Destination>& list) {
  std::vector<std::string> names;
  for (const Destination& d : list) names.push_back(d.name);
  return names;
}

// On a machine where a printer is announced by DNS-SD, libcups adds it to the
// destinations of any server on this machine. A service told its server, by its
// maker or by CUPS_SERVER, offers that server's queues only and does not find the
// announced printer by its name; on the default server the printer comes after the
// server's queues, with the default first.
TEST_F(CupsPrintServiceTest, APrinterAnnouncedOnTheNetworkIsNotTheNamedServers) {
  testing_support::AnnouncedPrinter announced(dir.file("announced"));
  if (!announced.ready()) GTEST_SKIP() << "no printer can be announced here: " << announced.why();
  ScopedEnv bus{"DBUS_SYSTEM_BUS_ADDRESS", announced.bus().c_str()};
  // libcups itself lists it beside the server's queue, named after its port (other
  // printers announced on the machine may show too).
  const std::string after_colon = announced.uri().substr(announced.uri().rfind(':') + 1);
  const std::string port = after_colon.substr(0, after_colon.find('/'));
  std::string network_name, seen;
  // The browse takes its time on a loaded machine: up to 10 s.
  for (int i = 0; i < 100 && network_name.empty(); ++i) {
    cups->command({"lpstat", "-e"}, &seen);
    std::istringstream lines(seen);
    for (std::string line; std::getline(lines, line);)
      if (line.find(port) != std::string::npos) network_name = line;
    if (network_name.empty()) usleep(100'000);
  }
  ASSERT_FALSE(network_name.empty()) << "libcups does not list the announced printer: " << seen;

  std::vector<Destination> list;
  CallError error;
  Destination found;
  ASSERT_TRUE(service->destinations(list, &error)) << call_words(error);
  EXPECT_EQ(names_of(list), std::vector<std::string>{"office"});
  EXPECT_EQ(service->find_destination(network_name, found, &error), Lookup::unknown) << network_name;
  {
    ScopedEnv named{"CUPS_SERVER", cups->socket_path().c_str()};
    CupsPrintService by_environment;
    ASSERT_TRUE(by_environment.destinations(list, &error)) << call_words(error);
    EXPECT_EQ(names_of(list), std::vector<std::string>{"office"});
    EXPECT_EQ(by_environment.find_destination(network_name, found, &error), Lookup::unknown) << network_name;
  }

  // The default server, here the one the user's client configuration names.
  ASSERT_TRUE(cups->add_queue("lab", "", true));
  std::filesystem::create_directories(dir.file("home/.cups"));
  write_file(dir.file("home/.cups/client.conf"), "ServerName " + cups->socket_path() + "\n");
  CupsPrintService on_default;
  // Each listing browses the network for a moment; on a loaded machine one may end
  // before the announced printer answers, so it is asked for a few times.
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(on_default.destinations(list, &error)) << call_words(error);
    names = names_of(list);
    if (std::find(names.begin(), names.end(), network_name) != names.end()) break;
  }
  ASSERT_GE(names.size(), 3u) << testing::PrintToString(names);
  EXPECT_EQ(names[0], "lab");
  EXPECT_TRUE(list[0].is_default);
  EXPECT_EQ(names[1], "office");
  EXPECT_NE(std::find(names.begin() + 2, names.end(), network_name), names.end()) << testing::PrintToString(names);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A hook as the flow's, for a user who presses Esc (false) or an exit signal that
// arrives (a throw) at its `refuse_at`th ask, or neither. Each ask moves the
// service's virtual clock on by `step` seconds, so the server's limits pass in
// virtual time; it notes the real time when it said no.
struct WaitHook {
  enum class Then { esc, exit, nothing };
  Then then;
  VirtualClock& clock;
  double step = 0.05;
  int refuse_at = 6;
  int asked = 0;
  std::chrono::steady_clock::time_point refused{};
  bool operator()() {
    ++asked;
    clock.advance(step);
    if (then == Then::nothing || asked < refuse_at) return true;
    if (asked == refuse_at) refused = std::chrono::steady_clock::now();
    if (then == Then::exit) throw ProgramExit{143};
    return false;
  }
};

// A server that takes the connection and never answers holds no call longer than a
// tick past Esc or an exit signal, and none past 15 seconds without them.
TEST_F(CupsPrintServiceTest, AServerThatNeverAnswersHoldsNothingUp) {
  SilentServer silent;
  ASSERT_NE(silent.port(), 0);
  VirtualClock clock;
  CupsPrintService service_of_silent(silent.address(), clock);
  WaitHook hook{WaitHook::Then::esc, clock};
  service_of_silent.set_wait_hook(std::ref(hook));
  std::vector<Destination> list;
  CallError error;
  EXPECT_FALSE(service_of_silent.destinations(list, &error));
  EXPECT_EQ(hook.asked, hook.refuse_at) << "asked every slice of the wait, and no more once refused";
  EXPECT_LT(seconds_since(hook.refused), 1.0) << "within a second of the key";
  EXPECT_EQ(error.status, CallStatus::cancelled);

  CupsPrintService second(silent.address(), clock);
  WaitHook exit_hook{WaitHook::Then::exit, clock};
  second.set_wait_hook(std::ref(exit_hook));
  Destination found;
  EXPECT_THROW(second.find_destination("office", found, &error), ProgramExit);
  EXPECT_LT(seconds_since(exit_hook.refused), 1.0) << "within a second of the signal";

  CupsPrintService third(silent.address(), clock);
  WaitHook patient{WaitHook::Then::nothing, clock, 0.5};
  third.set_wait_hook(std::ref(patient));
  error = {};
  double start = clock.seconds();
  EXPECT_EQ(third.find_destination("office", found, &error), Lookup::no_server);
  EXPECT_GE(clock.seconds() - start, 15.0) << "not before 15 seconds";
  EXPECT_LT(clock.seconds() - start, 15.5) << "within a slice of 15 seconds";
  EXPECT_EQ(error.status, CallStatus::timed_out);
  // The server is known not to answer: the next call gives up after a second.
  start = clock.seconds();
  EXPECT_FALSE(third.destinations(list, &error));
  EXPECT_GE(clock.seconds() - start, 1.0);
  EXPECT_LT(clock.seconds() - start, 1.5);
  EXPECT_EQ(error.status, CallStatus::timed_out);
}

// One call that waits out its limit makes the next one brief; once a call is
// answered, calls wait their whole limit again.
TEST_F(CupsPrintServiceTest, AServerThatAnswersAgainIsWaitedOnAgain) {
  VirtualClock clock;
  CupsPrintService patient_service(cups->socket_path(), clock);
  WaitHook patient{WaitHook::Then::nothing, clock, 0.5};
  patient_service.set_wait_hook(std::ref(patient));
  std::vector<Destination> list;
  CallError error;
  ASSERT_TRUE(patient_service.destinations(list, &error)) << call_words(error);
  struct GoOn {
    pid_t pid;
    ~GoOn() { kill(pid, SIGCONT); }
  } go_on{cups->pid()};
  const auto silent_call_lasts = [&] {
    EXPECT_EQ(kill(cups->pid(), SIGSTOP), 0);
    const double start = clock.seconds();
    EXPECT_FALSE(patient_service.destinations(list, &error));
    EXPECT_EQ(error.status, CallStatus::timed_out);
    EXPECT_EQ(kill(cups->pid(), SIGCONT), 0);
    return clock.seconds() - start;
  };
  EXPECT_GE(silent_call_lasts(), 15.0);
  EXPECT_LT(silent_call_lasts(), 1.5) << "brief after a call that went unanswered";
  bool answered = false;
  for (int i = 0; i < 20 && !answered; ++i) answered = patient_service.destinations(list, &error);
  ASSERT_TRUE(answered) << call_words(error);
  EXPECT_GE(silent_call_lasts(), 15.0) << "an answer ends the brief waits";
}

// A cupsd stopped with SIGSTOP while the fronts are sent: Esc and an exit signal
// are answered at once, and the stall is told within 15 seconds. Only this test's
// cupsd is stopped, by its pid, and it is let go on before it is ended.
TEST_F(CupsPrintServiceTest, AStoppedServerHoldsNothingUp) {
  cups->listener().hold(true);  // the backend takes nothing: the document backs up
  VirtualClock clock;
  CupsPrintService esc_service(cups->socket_path(), clock), exit_service(cups->socket_path(), clock),
      patient_service(cups->socket_path(), clock);
  CallError error;
  std::unique_ptr<PrintJob> jobs[3];
  CupsPrintService* services[3] = {&esc_service, &exit_service, &patient_service};
  for (int i = 0; i < 3; ++i) {
    jobs[i] = services[i]->create_job("office", "report.txt (fronts)", "R.1ST", {}, &error);
    ASSERT_NE(jobs[i], nullptr) << call_words(error);
    ASSERT_TRUE(jobs[i]->write(page(1), &error)) << call_words(error);
  }
  ASSERT_EQ(kill(cups->pid(), SIGSTOP), 0);
  struct GoOn {
    pid_t pid;
    ~GoOn() { kill(pid, SIGCONT); }
  } go_on{cups->pid()};
  const std::string block(1 << 16, 'x');
  // Writes until the server's socket is full and a write waits on it.
  const auto write_until_it_fails = [&](PrintJob& job) {
    for (int i = 0; i < 1000; ++i)
      if (!job.write(block, &error)) return true;
    return false;
  };

  WaitHook esc{WaitHook::Then::esc, clock};
  esc_service.set_wait_hook(std::ref(esc));
  EXPECT_TRUE(write_until_it_fails(*jobs[0]));
  EXPECT_LT(seconds_since(esc.refused), 1.0) << "within a second of the key";
  EXPECT_EQ(error.status, CallStatus::cancelled);
  // Taken back with no hook to ask: a second at most of the service's clock, and the
  // wait for the worker after it a bounded one.
  esc_service.set_wait_hook(nullptr);
  const auto cancelled = std::chrono::steady_clock::now();
  jobs[0]->cancel();
  EXPECT_LT(seconds_since(cancelled), 4.0) << "a cancel given up waits a bounded time, with room for a loaded machine";

  WaitHook exit{WaitHook::Then::exit, clock};
  exit_service.set_wait_hook(std::ref(exit));
  EXPECT_THROW(write_until_it_fails(*jobs[1]), ProgramExit);
  EXPECT_LT(seconds_since(exit.refused), 1.0) << "within a second of the signal";

  WaitHook patient{WaitHook::Then::nothing, clock, 0.5};
  patient_service.set_wait_hook(std::ref(patient));
  error = {};
  const double start = clock.seconds();
  EXPECT_TRUE(write_until_it_fails(*jobs[2]));
  EXPECT_LT(clock.seconds() - start, 15.5) << "told within a slice of 15 seconds";
  EXPECT_EQ(error.status, CallStatus::timed_out);
  EXPECT_FALSE(jobs[2]->status().answered);
}

// A queue whose device refuses connections: the progress window shows the
// printer's own words as soon as the server has them, and after 15 seconds says
// plainly that the printer cannot be reached, with the command for later; Esc then
// takes the job back.
TEST_F(CupsPrintServiceTest, APrinterThatCannotBeReachedSaysSo) {
  ASSERT_TRUE(cups->add_queue_on("away", "socket://127.0.0.1:" + std::to_string(testing_support::refusing_port())));
  PrintRequest r = one_page_each("away");
  r.paper_path = parse_paper_path("tray-down,output-down");
  ScriptedMachine machine;
  machine.tick_limit = 20 * 18 * 60;
  ScreenContext s(machine);
  s.kit.wn_init();
  const auto start = std::chrono::steady_clock::now();
  double words_seen = -1;                  // seconds until the printer's words showed
  uint32_t words_tick = 0, told_tick = 0;  // the program's ticks then, and when it said so plainly
  bool confirmed = false, cancelled = false;
  machine.on_wait = [&](ScriptedMachine& m) {
    std::string shown;
    for (const std::string& row : screen_text(m.video())) shown += row + "\n";
    if (!confirmed && shown.find("Ready to print") != std::string::npos) {
      m.press(key::enter, m.now());
      confirmed = true;
    }
    if (words_seen < 0 && shown.find("The printer may not exist or is unavailable") != std::string::npos) {
      words_seen = seconds_since(start);
      words_tick = m.now();
    }
    if (!cancelled &&
        shown.find("The printer cannot be reached. To print this pass later, run:") != std::string::npos) {
      // The command, broken at a blank where it is longer than a row.
      EXPECT_NE(shown.find("pagetwin --reprint=away --paper-path=tray-down,output-down,upright  "), std::string::npos)
          << shown;
      EXPECT_NE(shown.find("       report.txt  "), std::string::npos) << shown;
      told_tick = m.now();
      m.press(key::esc, m.now());
      cancelled = true;
    }
    if (cancelled && shown.find("Press any key to continue") != std::string::npos) m.press(key::enter, m.now());
    usleep(1000);
  };
  EXPECT_EQ(print_page_files(s, *service, r), PrintEnd::failed);
  ASSERT_GE(words_seen, 0) << "the printer's words never showed";
  EXPECT_LT(words_seen, 20);
  ASSERT_TRUE(cancelled);
  EXPECT_GE(told_tick - words_tick, 15 * 18u) << "said plainly only after 15 s";
  EXPECT_LT(told_tick - words_tick, 17 * 18u);
  const std::vector<int> ids = cups->job_ids();
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(cups->job_attributes(ids.back()).at("job-state"), "canceled");
}

// A network printer named by its URI, with no queue on the service's server: a
// second server's queue stands in for it. The job goes to it directly, and the
// paper path is kept for the URI.
TEST_F(CupsPrintServiceTest, APrinterAtAnIppAddressPrintsDirectly) {
  ScratchDir other_dir;
  std::filesystem::permissions(other_dir.path(), std::filesystem::perms::all & ~std::filesystem::perms::others_write &
                                                     ~std::filesystem::perms::group_write);
  std::filesystem::create_directories(other_dir.file("cups"));
  PrivateCups network(other_dir.file("cups"), true);
  if (!network.ready()) GTEST_SKIP() << "no second private CUPS server: " << network.why();
  ASSERT_TRUE(network.add_queue("annex", "iso_a4_210x297mm"));
  const std::string uri = "ipp://127.0.0.1:" + std::to_string(network.tcp_port()) + "/printers/annex";

  Destination found;
  CallError error;
  ASSERT_EQ(service->find_destination(uri, found, &error), Lookup::found) << call_words(error);
  EXPECT_EQ(service->find_destination(uri.substr(0, uri.size() - 1), found, &error), Lookup::unknown);
  PrinterState state;
  ASSERT_TRUE(service->printer_state(uri, state, &error)) << call_words(error);
  EXPECT_FALSE(state.stopped);

  PrintRequest r = one_page_each(uri);
  r.settings_file = dir.file("home/.config/pagetwin/printers");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ScriptedMachine machine;
    machine.tick_limit = 20 * 18 * 60;
    ScreenContext s(machine);
    s.kit.wn_init();
    bool asked = false;
    std::vector<std::string> waits = {"Ready to print", "Any key prints the backs"};
    size_t next = 0;
    testing_support::EverySheetRight all_right;
    machine.on_wait = [&](ScriptedMachine& m) {
      all_right(m);
      std::string shown;
      for (const std::string& row : screen_text(m.video())) shown += row + "\n";
      if (!asked && shown.find("does not know yet how paper goes through") != std::string::npos) {
        EXPECT_NE(shown.find(uri), std::string::npos) << "the question names the printer by its address";
        m.press(key::enter, m.now());
        asked = true;
      }
      if (next < waits.size() && shown.find(waits[next]) != std::string::npos)
        m.press(next++ == 0 ? key::enter : key::space, m.now());
      usleep(1000);
    };
    try {
      EXPECT_EQ(print_page_files(s, *service, r), PrintEnd::done);
    } catch (const ScriptExhausted&) {
      std::string shown;
      for (const std::string& row : screen_text(machine.video())) shown += row + "\n";
      FAIL() << "the run waited for a key nobody pressed:\n" << shown;
    }
    EXPECT_EQ(asked, run == 0) << "asked once, then kept for the URI";
  }
  const std::vector<std::string> jobs = network.listener().wait_for(4, 20);
  ASSERT_EQ(jobs.size(), 4u);
  EXPECT_TRUE(jobs[0] == page(1));
  EXPECT_TRUE(jobs[1] == page(2));
  EXPECT_TRUE(cups->listener().jobs().empty()) << "nothing went through the service's own server";
  EXPECT_TRUE(cups->job_ids().empty());
  const std::vector<int> ids = network.job_ids();
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(network.job_attributes(ids[0]).at("job-name"), "report.txt (fronts)");
  EXPECT_EQ(network.job_attributes(ids[0]).at("cpi"), "10");
  EXPECT_NE(read_file(r.settings_file).find(uri + " "), std::string::npos);
}

// A queue on a duplex-capable PPD: the service says it prints both sides itself (a
// raw queue does not), and a run that chooses it sends one job whose sides the
// server keeps as two-sided-long-edge.
TEST_F(CupsPrintServiceTest, ADuplexQueueGetsOneJobWithSides) {
  const char* ppd = "/usr/share/ppd/cupsfilters/pxlmono.ppd";
  if (access(ppd, R_OK) != 0) GTEST_SKIP() << ppd << " is missing (Debian package cups-filters)";
  ASSERT_TRUE(cups->add_queue_on("duplex", "socket://127.0.0.1:" + std::to_string(cups->listener().port()),
                                 {"-P", ppd, "-o", "OptionDuplex=True"}));
  bool both = false;
  CallError error;
  ASSERT_TRUE(service->prints_both_sides("duplex", both, &error)) << call_words(error);
  EXPECT_TRUE(both);
  ASSERT_TRUE(service->prints_both_sides("office", both, &error)) << call_words(error);
  EXPECT_FALSE(both);

  PrintRequest r = one_page_each("duplex");
  r.duplex = true;
  ScriptedMachine machine;
  machine.tick_limit = 20 * 18 * 60;
  ScreenContext s(machine);
  s.kit.wn_init();
  machine.on_wait = [&](ScriptedMachine& m) {
    for (const std::string& row : screen_text(m.video()))
      if (row.find("Enter prints both sides.") != std::string::npos) m.press(key::enter, m.now());
    usleep(1000);
  };
  EXPECT_EQ(print_page_files(s, *service, r), PrintEnd::done);
  const std::vector<int> ids = cups->job_ids();
  ASSERT_EQ(ids.size(), 1u);
  const auto job = cups->job_attributes(ids[0]);
  EXPECT_EQ(job.at("sides"), "two-sided-long-edge");
  EXPECT_EQ(job.at("job-name"), "report.txt (both sides)");
  EXPECT_EQ(job.at("job-state"), "completed");
  const std::vector<std::string> jobs = cups->listener().wait_for(1, 20);
  ASSERT_EQ(jobs.size(), 1u);
  // What the printer received: PCL XL with duplex set, for the report.
  std::cerr << "the duplex queue received " << jobs[0].size() << " bytes beginning "
            << testing::PrintToString(jobs[0].substr(0, 120)) << "\n";
  if (const char* keep = std::getenv("PAGETWIN_KEEP_DUPLEX_JOB")) write_file(keep, jobs[0]);
}

// A whole print run through the server, answering the summary and the turning window.
// The queues are raw: backs that must be turned are turned by the user, not asked of
// the printer, which would not do it.
TEST_F(CupsPrintServiceTest, APrintRunSendsBothPassesThroughTheServer) {
  ASSERT_TRUE(cups->add_queue("plain"));
  write_file(dir.file("R.1ST"), page(1, 12) + page(3, 12));
  write_file(dir.file("R.2ND"), page(2));
  struct Case {
    const char* queue;
    const char* path;
    std::string fronts, backs;
    const char* margins;
    const char* orientation;
  };
  const Case cases[] = {
      {"office", "tray-up,output-down", page(1, 12) + page(3, 12), blank_page() + page(2), "50 9 9", "none"},
      {"plain", "tray-down,output-down,turned", page(3, 12) + page(1, 12), blank_page() + page(2), "0 18 18", "none"},
  };
  size_t jobs_before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PrintRequest r;
    r.odd_file = dir.file("R.1ST");
    r.even_file = dir.file("R.2ND");
    r.title = "report.txt";
    r.pitch = 12;
    r.destination = c.queue;
    r.paper_path = parse_paper_path(c.path);
    ScriptedMachine machine;
    machine.tick_limit = 20 * 18 * 60;
    ScreenContext s(machine);
    s.kit.wn_init();
    const std::vector<std::string> waits = {"Ready to print", "Any key prints the backs"};
    size_t next = 0;
    testing_support::EverySheetRight all_right;
    machine.on_wait = [&](ScriptedMachine& m) {
      all_right(m);
      if (next < waits.size())
        for (const std::string& row : screen_text(m.video()))
          if (row.find(waits[next]) != std::string::npos) {
            m.press(next == 0 ? key::enter : key::space, m.now());
            ++next;
            break;
          }
      usleep(1000);  // the server works in real time; the scripted clock is not let race it
    };
    EXPECT_EQ(print_page_files(s, *service, r), PrintEnd::done);
    const std::vector<std::string> jobs = cups->listener().wait_for(jobs_before + 2, 20);
    ASSERT_EQ(jobs.size(), jobs_before + 2);
    EXPECT_TRUE(jobs[jobs_before] == c.fronts);
    EXPECT_TRUE(jobs[jobs_before + 1] == c.backs);
    jobs_before += 2;
    const std::vector<int> ids = cups->job_ids();
    const auto fronts = cups->job_attributes(ids[ids.size() - 2]);
    const auto backs = cups->job_attributes(ids.back());
    for (const auto* job : {&fronts, &backs}) {
      EXPECT_EQ(job->at("cpi"), "12");
      EXPECT_EQ(job->at("page-bottom") + " " + job->at("page-left") + " " + job->at("page-right"), c.margins);
      EXPECT_EQ(job->at("job-state"), "completed");
    }
    EXPECT_FALSE(fronts.contains("orientation-requested"));
    EXPECT_EQ(backs.contains("orientation-requested") ? backs.at("orientation-requested") : "none", c.orientation);
  }
}

}  // namespace
}  // namespace pagetwin
