// The CUPS print service against real CUPS servers of the test's own: the
// destinations and their paper, a job's bytes and the options the server kept, a job
// taken back while it is written, and each service on its own server. Two whole
// print runs go through it end to end.
#include "print/cups_print_service.h"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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
using testing_support::ScopedEnv;
using testing_support::ScratchDir;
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
    std::string error;
    std::unique_ptr<PrintJob> job = on.create_job(printer, "report.txt (fronts)", "R.1ST", options, &error);
    EXPECT_NE(job, nullptr) << error;
    if (job == nullptr) return 0;
    const size_t half = bytes.size() / 2;
    EXPECT_TRUE(job->write(std::string_view(bytes).substr(0, half), &error)) << error;
    EXPECT_TRUE(job->write(std::string_view(bytes).substr(half), &error)) << error;
    EXPECT_TRUE(job->finish(&error)) << error;
    for (int i = 0; i < 200; ++i) {
      const JobStatus status = job->status();
      EXPECT_TRUE(status.answered);
      if (status.state == JobState::completed) break;
      usleep(50'000);
    }
    return job->id();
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
  std::string error;
  ASSERT_TRUE(service->destinations(list, &error)) << error;
  ASSERT_EQ(list.size(), 2u);
  for (const Destination& d : list) EXPECT_EQ(d.is_default, d.name == "lab") << d.name;

  Destination found;
  EXPECT_EQ(service->find_destination("", found, &error), Lookup::found);
  EXPECT_EQ(found.name, "lab");
  EXPECT_EQ(service->find_destination("office", found, &error), Lookup::found);
  EXPECT_EQ(found.name, "office");
  EXPECT_EQ(service->find_destination("nowhere", found, &error), Lookup::unknown);

  Media media;
  ASSERT_TRUE(service->default_media("office", media, &error)) << error;
  EXPECT_EQ(media.shown, "A4");
  EXPECT_NEAR(media.length, 841.89, 0.01);
  ASSERT_TRUE(service->default_media("lab", media, &error)) << error;
  EXPECT_FALSE(media.known()) << "a raw queue that names no paper";

  PrinterState state;
  ASSERT_TRUE(service->printer_state("office", state, &error));
  EXPECT_FALSE(state.stopped);
  EXPECT_TRUE(state.raw) << "the test's queues pass the bytes on as they are";
  ASSERT_EQ(cups->command({"cupsdisable", "office"}), 0);
  ASSERT_TRUE(service->printer_state("office", state, &error));
  EXPECT_TRUE(state.stopped);
}

TEST_F(CupsPrintServiceTest, NoServerSaysWhereNothingAnswers) {
  CupsPrintService nothing(dir.file("no-such-server.sock"));
  std::vector<Destination> list;
  std::string error;
  EXPECT_FALSE(nothing.destinations(list, &error));
  EXPECT_TRUE(error.ends_with("/no-such-server.sock.")) << error;
  Destination found;
  error.clear();
  EXPECT_EQ(nothing.find_destination("office", found, &error), Lookup::no_server);
  EXPECT_TRUE(error.ends_with("/no-such-server.sock.")) << error;
  error.clear();
  EXPECT_EQ(nothing.create_job("office", "t", "d", {}, &error), nullptr);
  EXPECT_FALSE(error.empty());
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
  std::string error;
  std::unique_ptr<PrintJob> job = service->create_job("office", "report.txt (fronts)", "R.1ST", {}, &error);
  ASSERT_NE(job, nullptr) << error;
  ASSERT_TRUE(job->write(page(1), &error)) << error;
  job->cancel();
  EXPECT_EQ(cups->job_attributes(job->id()).at("job-state"), "canceled");
  EXPECT_EQ(job->status().state, JobState::cancelled);
  // The service goes on: the next job prints.
  print(*service, "office", {}, page(2));
  const std::vector<std::string> jobs = cups->listener().wait_for(1, 20);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0] == page(2));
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
      std::string error;
      ASSERT_TRUE(on->destinations(list, &error)) << error;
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
    machine.on_wait = [&](ScriptedMachine& m) {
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
