// The print flow against a real CUPS server of the test's own: both jobs as they
// reach the printer, the options the server kept, and every message on the way.
#include "print/print_flow.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "print/cups_print_service.h"
#include "print/miniature.h"
#include "print/private_cups.h"
#include "print/test_sheet.h"
#include "scripted_machine.h"
#include "screen/screen_context.h"
#include "test_support.h"

namespace pagetwin {
namespace {

using testing_support::PrivateCups;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

// A 66-line page whose lines name it, behind `gutter` spaces.
std::string page(int number, int gutter = 0) {
  std::string out;
  for (int line = 1; line <= 66; ++line)
    out += std::string(static_cast<size_t>(gutter), ' ') + "page " + std::to_string(number) + " line " +
           std::to_string(line) + "\r\n";
  return out;
}
std::string blank_page() {
  std::string out;
  for (int line = 0; line < 66; ++line) out += "\r\n";
  return out;
}

// A key pressed once when a text first shows on the screen; the texts are waited
// for in the order given.
struct Answer {
  std::string text;
  uint16_t key;
  std::function<void()> also = {};  // done at the same moment, before the key
};

class PrintFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("LPDEST");
    unsetenv("PRINTER");
    // The server's filters run as another user and reach its spool through here.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all & ~std::filesystem::perms::others_write &
                                                 ~std::filesystem::perms::group_write);
    std::filesystem::create_directories(dir.file("cups"));
    machine.tick_limit = 20 * 18 * 60;  // a job that never ends fails the test within a few minutes
    cups = std::make_unique<PrivateCups>(dir.file("cups"));
    if (!cups->ready()) GTEST_SKIP() << "no private CUPS server: " << cups->why();
    ASSERT_TRUE(cups->add_queue("office", "iso_a4_210x297mm"));
    service = std::make_unique<CupsPrintService>(cups->socket_path());
    // Three pages: 1 and 3 on the fronts behind a 12-space gutter, 2 on the back.
    write_file(dir.file("R.1ST"), page(1, 12) + page(3, 12));
    write_file(dir.file("R.2ND"), page(2));
  }

  PrintRequest request() const {
    PrintRequest r;
    r.odd_file = dir.file("R.1ST");
    r.even_file = dir.file("R.2ND");
    r.title = "report.txt";
    r.layout = 1;
    r.pitch = 12;
    r.destination = "office";
    r.settings_file = dir.file("config/pagetwin/printers");
    r.paper_path = PaperPath{};
    return r;
  }

  // Runs the flow, answering as the screen asks; every distinct screen is kept.
  PrintEnd run(const PrintRequest& r, std::vector<Answer> answers, PrintService* with = nullptr) {
    ScreenContext s(machine);
    s.kit.wn_init();
    size_t next = 0;
    machine.on_wait = [&](ScriptedMachine& m) {
      if (frames.empty() || frames.back().cells != m.video().cells) frames.push_back(m.video());
      if (next < answers.size() && shows(m.video(), answers[next].text)) {
        if (answers[next].also) answers[next].also();
        m.press(answers[next].key, m.now());
        ++next;
      }
      usleep(1000);  // the server works in real time; the scripted clock is not let race it
    };
    const PrintEnd end = print_page_files(s, with != nullptr ? *with : *service, r);
    EXPECT_EQ(next, answers.size()) << "not every answer was asked for";
    EXPECT_EQ(s.kit.open_windows(), 0u) << "a window was left open";
    return end;
  }

  static bool shows(const VideoMemory& video, const std::string& text) {
    for (const std::string& row : screen_text(video))
      if (row.find(text) != std::string::npos) return true;
    return false;
  }
  // The first kept screen that shows `text`; null if none did.
  const VideoMemory* frame_with(const std::string& text) const {
    for (const VideoMemory& v : frames)
      if (shows(v, text)) return &v;
    return nullptr;
  }
  // The text of the message window's rows, as the user saw them.
  std::vector<std::string> message_rows(const std::string& first_line) const {
    std::vector<std::string> rows;
    const VideoMemory* v = frame_with(first_line);
    if (v == nullptr) return rows;
    for (int r = 8; r <= 15; ++r) {
      std::string row = screen_row_text(*v, r, 10, 60);
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
    }
    return rows;
  }

  ScratchDir dir;
  std::unique_ptr<PrivateCups> cups;
  std::unique_ptr<CupsPrintService> service;
  ScriptedMachine machine;
  std::vector<VideoMemory> frames;
};

constexpr const char* ready_text = "Ready to print";
constexpr const char* turn_text = "Any key prints the backs, Esc stops.";
constexpr const char* press_any_key = "Press any key to continue...";

TEST_F(PrintFlowTest, BothJobsReachThePrinterAsTheirPaperPathWants) {
  ASSERT_TRUE(cups->add_queue("plain"));  // a raw queue that names no paper: Letter is taken
  struct Case {
    const char* queue;
    const char* path;
    int copies;
    std::string fronts, backs;
    const char* margins;
  };
  const std::string p1 = page(1, 12), p2 = page(2), p3 = page(3, 12), b = blank_page();
  const Case cases[] = {
      {"office", "same,same,noblank", 1, p1 + p3, p2, "50 9 9"},
      {"office", "same,reverse,blank", 1, p1 + p3, b + p2, "50 9 9"},
      {"plain", "reverse,same,noblank,turned", 1, p3 + p1, p2, "0 18 18"},
      {"plain", "reverse,reverse,blank,turned", 1, p3 + p1, b + p2, "0 18 18"},
      {"office", "same,same,noblank", 3, p1 + p3 + p1 + p3 + p1 + p3, p2 + b + p2 + b + p2, "50 9 9"},
  };
  size_t jobs_before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.queue) + " " + c.path + " x" + std::to_string(c.copies));
    PrintRequest r = request();
    r.destination = c.queue;
    r.paper_path = parse_paper_path(c.path);
    r.copies = c.copies;
    size_t jobs_at_turn = 0;
    const PrintEnd end = run(r, {{ready_text, key::enter},
                                 {turn_text, key::space, [&] { jobs_at_turn = cups->listener().jobs().size(); }}});
    EXPECT_EQ(end, PrintEnd::done);
    EXPECT_EQ(jobs_at_turn, jobs_before + 1) << "the turning window stands between the two jobs";
    const std::vector<std::string> jobs = cups->listener().wait_for(jobs_before + 2, 20);
    ASSERT_EQ(jobs.size(), jobs_before + 2);
    EXPECT_TRUE(jobs[jobs_before] == c.fronts) << "the fronts differ";
    EXPECT_TRUE(jobs[jobs_before + 1] == c.backs) << "the backs differ";
    jobs_before += 2;

    // What the server recorded for the two jobs, the newest last.
    const std::vector<int> ids = cups->job_ids();
    ASSERT_GE(ids.size(), 2u);
    const auto fronts = cups->job_attributes(ids[ids.size() - 2]);
    const auto backs = cups->job_attributes(ids.back());
    for (const auto* job : {&fronts, &backs}) {
      EXPECT_EQ(job->at("cpi"), "12");
      EXPECT_EQ(job->at("lpi"), "6");
      EXPECT_EQ(job->at("page-top"), "0");
      EXPECT_EQ(job->at("page-bottom") + " " + job->at("page-left") + " " + job->at("page-right"), c.margins);
      EXPECT_EQ(job->at("job-state"), "completed");
    }
    EXPECT_EQ(fronts.at("job-name"), "report.txt (fronts)");
    EXPECT_EQ(backs.at("job-name"), "report.txt (backs)");
    EXPECT_FALSE(fronts.contains("orientation-requested"));
    const bool turned = std::string(c.path).ends_with("turned");
    EXPECT_EQ(backs.contains("orientation-requested") ? backs.at("orientation-requested") : "none",
              turned ? "reverse-portrait" : "none");
  }
  EXPECT_EQ(read_file(dir.file("R.1ST")), p1 + p3);
  EXPECT_EQ(read_file(dir.file("R.2ND")), p2);
}

TEST_F(PrintFlowTest, TheSummaryShowsTheSheetsDrawnFromThePageFiles) {
  EXPECT_EQ(run(request(), {{ready_text, key::esc}}), PrintEnd::skipped);
  const VideoMemory* v = frame_with(ready_text);
  ASSERT_NE(v, nullptr);
  PageFile odd, even;
  ASSERT_TRUE(odd.open(dir.file("R.1ST"), PageBreaks::lines, nullptr));
  ASSERT_TRUE(even.open(dir.file("R.2ND"), PageBreaks::lines, nullptr));
  const Miniature front = page_miniature(odd, 0, 12), back = page_miniature(even, 0, 12);
  for (int r = 0; r < miniature_rows; ++r) {
    EXPECT_EQ(screen_row_text(*v, r + 1, 2, miniature_cols), front[static_cast<size_t>(r)]) << r;
    EXPECT_EQ(screen_row_text(*v, r + 1, 27, miniature_cols), back[static_cast<size_t>(r)]) << r;
  }
  EXPECT_EQ(screen_row_text(*v, 1, 2, 3), "   ") << "the gutter shows on the front";
  EXPECT_NE(screen_row_text(*v, 1, 27, 3), "   ") << "the back has none";
  EXPECT_EQ(screen_row_text(*v, 3, 55, 20), "office              ");
  EXPECT_EQ(screen_row_text(*v, 5, 53, 20), "Paper:  A4          ");
  EXPECT_EQ(screen_row_text(*v, 7, 53, 20), "Sheets: 2           ");
  EXPECT_TRUE(cups->listener().jobs().empty());
}

TEST_F(PrintFlowTest, AStoppedQueueSaysWhichPassIsMissingAndLeavesTheFilesAlone) {
  ASSERT_EQ(cups->command({"cupsdisable", "office"}), 0);
  EXPECT_EQ(run(request(), {{press_any_key, key::space}}), PrintEnd::failed);
  EXPECT_EQ(message_rows("The printer is stopped"),
            (std::vector<std::string>{"", "   The printer is stopped, or takes no jobs now:", "   office",
                                      "   cupsenable office starts it again.", "",
                                      "   Not printed: R.1ST (fronts), R.2ND (backs).", "",
                                      "   Press any key to continue..."}));
  EXPECT_TRUE(cups->job_ids().empty());
  EXPECT_TRUE(cups->listener().jobs().empty());
  EXPECT_EQ(read_file(dir.file("R.1ST")), page(1, 12) + page(3, 12));
  EXPECT_EQ(read_file(dir.file("R.2ND")), page(2));

  // Stopped while the stack is turned: the fronts are out, the backs are missing.
  ASSERT_EQ(cups->command({"cupsenable", "office"}), 0);
  frames.clear();
  EXPECT_EQ(run(request(), {{ready_text, key::enter},
                            {turn_text, key::space, [&] { cups->command({"cupsdisable", "office"}); }},
                            {press_any_key, key::space}}),
            PrintEnd::failed);
  const std::vector<std::string> rows = message_rows("The printer is stopped");
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[5], "   Printed: R.1ST (fronts). Not printed: R.2ND.");
  EXPECT_EQ(cups->listener().wait_for(1, 10).size(), 1u);
}

TEST_F(PrintFlowTest, AJobCancelledOnTheServerOrWithEscSaysSo) {
  struct Case {
    const char* name;
    std::function<void(ScriptedMachine&)> cancel;
    const char* reason;
  };
  const Case cases[] = {
      {"cancelled on the server", [&](ScriptedMachine&) { cups->command({"cancel", "-a", "office"}); }, ""},
      {"Esc", [](ScriptedMachine& m) { m.press(key::esc, m.now()); }, "   You cancelled it with Esc."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The printer takes the job but reads nothing of it: it stays with the backend.
    cups->listener().hold(true);
    frames.clear();
    EXPECT_EQ(run(request(), {{ready_text, key::enter},
                              {": printing", 0, [&] { c.cancel(machine); }},
                              {press_any_key, key::space}}),
              PrintEnd::failed);
    cups->listener().hold(false);
    const std::vector<std::string> rows = message_rows("The job was cancelled");
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[2].substr(0, 15), "   office, job ");
    EXPECT_EQ(rows[3], c.reason);
    EXPECT_EQ(rows[5], "   Not printed: R.1ST (fronts), R.2ND (backs).");
    EXPECT_EQ(cups->job_attributes(cups->job_ids().back()).at("job-state"), "canceled");
    EXPECT_EQ(frame_with(turn_text), nullptr) << "no turning after a cancelled fronts job";
  }
  EXPECT_EQ(read_file(dir.file("R.1ST")), page(1, 12) + page(3, 12));
  EXPECT_EQ(read_file(dir.file("R.2ND")), page(2));
}

TEST_F(PrintFlowTest, CtrlCWhileAJobIsFollowedEndsTheProgramAndTakesTheJobBack) {
  // What stood on the screen before: a closed window would bring some of it back.
  for (int r = 0; r < VideoMemory::rows; ++r)
    for (int c = 0; c < VideoMemory::cols; ++c) machine.video().at(r, c) = Cell{'x', 0x07};
  cups->listener().hold(true);
  int status = -1;
  try {
    run(request(), {{ready_text, key::enter}, {": printing", key::ctrl_c}});
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  cups->listener().hold(false);
  EXPECT_EQ(status, 0);
  // The screen stays as Ctrl-C left it, blank; the job does not print later.
  for (const std::string& row : screen_text(machine.video())) EXPECT_EQ(row, std::string(80, ' '));
  ASSERT_EQ(cups->job_ids().size(), 1u);
  EXPECT_EQ(cups->job_attributes(cups->job_ids().front()).at("job-state"), "canceled");
}

TEST_F(PrintFlowTest, AnUnknownPrinterOrNoServerGivesItsMessage) {
  PrintRequest r = request();
  r.destination = "nowhere";
  EXPECT_EQ(run(r, {{press_any_key, key::space}}), PrintEnd::skipped);
  EXPECT_EQ(message_rows("The print server knows no printer")[2], "   nowhere");

  // No server at all: a socket where none listens.
  CupsPrintService nothing(dir.file("no-such-server.sock"));
  for (const std::string& name : {std::string("office"), std::string()}) {
    frames.clear();
    r.destination = name;
    EXPECT_EQ(run(r, {{press_any_key, key::space}}, &nothing), PrintEnd::skipped);
    const std::vector<std::string> rows = message_rows("No printer");
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[1], "   No printer: no print server answers, or it knows none.");
    EXPECT_TRUE(rows[3].ends_with("/no-such-server.sock.")) << rows[3];
    EXPECT_EQ(rows[5], "   Not printed: R.1ST (fronts), R.2ND (backs).");
  }
  CupsPrintService back(cups->socket_path());  // the other tests' server again
}

TEST_F(PrintFlowTest, SeveralPrintersGiveAMenuWithTheDefaultFirst) {
  ASSERT_TRUE(cups->add_queue("lab", "", true));
  PrintRequest r = request();
  r.destination.clear();
  EXPECT_EQ(run(r, {{"Print on which printer?", key::down}, {"", key::enter}, {ready_text, key::esc}}),
            PrintEnd::skipped);
  const VideoMemory* menu = frame_with("Print on which printer?");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(screen_row_text(*menu, 8, 21, 20), "lab  (default)      ");
  EXPECT_EQ(screen_row_text(*menu, 9, 21, 20), "office              ");
  EXPECT_EQ(screen_row_text(*frame_with(ready_text), 3, 55, 6), "office");
}

TEST_F(PrintFlowTest, PaperShorterThanAPageIsRefusedUnlessPagesEndWithFormfeeds) {
  ASSERT_TRUE(cups->add_queue("small", "iso_a5_148x210mm"));
  PrintRequest r = request();
  r.destination = "small";
  EXPECT_EQ(run(r, {{press_any_key, key::space}}), PrintEnd::failed);
  EXPECT_EQ(message_rows("The paper is shorter")[2], "   small: A5, 8.27 inches long");
  EXPECT_TRUE(cups->job_ids().empty());

  write_file(dir.file("R.1ST"), page(1, 12) + "\f" + page(3, 12) + "\f");
  write_file(dir.file("R.2ND"), page(2) + "\f");
  r.formfeeds = true;
  EXPECT_EQ(run(r, {{ready_text, key::enter}, {turn_text, key::space}}), PrintEnd::done);
  const std::vector<std::string> jobs = cups->listener().wait_for(2, 20);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_TRUE(jobs[0] == page(1, 12) + "\f" + page(3, 12) + "\f");
  EXPECT_EQ(cups->job_attributes(cups->job_ids().front()).at("lpi"), "7.98");
}

TEST_F(PrintFlowTest, TheFirstUseAsksKeepsTheAnswerAndADamagedFileAsksAgain) {
  PrintRequest r = request();
  r.paper_path.reset();
  // First use: the question, answered with its second choice, then Esc at the summary.
  EXPECT_EQ(run(r, {{"Pagetwin does not know yet", key::down}, {"", key::enter}, {ready_text, key::esc}}),
            PrintEnd::skipped);
  const VideoMemory* question = frame_with("Pagetwin does not know yet");
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(screen_row_text(*question, 4, 9, 7), "office:");
  EXPECT_NE(read_file(r.settings_file).find("\noffice same,reverse,blank,upright\n"), std::string::npos);

  // Known now: straight to the summary.
  frames.clear();
  EXPECT_EQ(run(r, {{ready_text, key::esc}}), PrintEnd::skipped);
  EXPECT_EQ(frame_with("Pagetwin does not know yet"), nullptr);

  // Damaged: its message, then the question again; the damaged line is kept.
  write_file(r.settings_file, "office same,sideways,blank\n");
  frames.clear();
  EXPECT_EQ(run(r, {{press_any_key, key::space}, {"Pagetwin does not know yet", key::enter}, {ready_text, key::esc}}),
            PrintEnd::skipped);
  const std::vector<std::string> rows = message_rows("The printer settings file is damaged");
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_TRUE(rows[2].ends_with("/config/pagetwin/printers")) << rows[2];
  EXPECT_EQ(rows[3], "   line 1 is not PRINTER FRONTS,BACKS,BLANK[,TURN]");
  EXPECT_EQ(read_file(r.settings_file).substr(read_file(r.settings_file).find("# damaged")),
            "# damaged, kept as it was: office same,sideways,blank\noffice same,same,noblank,upright\n");
}

TEST_F(PrintFlowTest, TheOneSheetTestPrintsA1ThenA2AndKeepsWhatCameOut) {
  PrintRequest r = request();
  r.paper_path.reset();
  EXPECT_EQ(run(r, {{"Pagetwin does not know yet", key::up},
                    {"", key::enter},
                    {"Any key prints the 2", key::space},
                    {"What came out of the printer?", key::down},
                    {"", key::down},
                    {"", key::down},
                    {"", key::enter},
                    {ready_text, key::esc}}),
            PrintEnd::skipped);
  const std::vector<std::string> jobs = cups->listener().wait_for(2, 20);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_TRUE(jobs[0] == test_sheet_text(1));
  EXPECT_TRUE(jobs[1] == test_sheet_text(2));
  EXPECT_NE(read_file(r.settings_file).find("\noffice same,reverse,blank,turned\n"), std::string::npos);
}

}  // namespace
}  // namespace pagetwin
