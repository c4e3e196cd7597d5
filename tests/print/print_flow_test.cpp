// The print flow against the fake print service: the jobs as the printer gets them,
// their options, every message on the way, and the screens that ask. No server is
// needed; the CUPS adapter has its own tests (cups_print_service_test.cpp).
#include "print/print_flow.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "print/fake_print_service.h"
#include "print/miniature.h"
#include "print/print_test_support.h"
#include "print/test_sheet.h"
#include "screen/screen_context.h"
#include "scripted_machine.h"
#include "test_support.h"

namespace pagetwin {
namespace {

using testing_support::blank_page;
using testing_support::FakePrintService;
using testing_support::page;
using testing_support::read_file;
using testing_support::ScopedEnv;
using testing_support::ScratchDir;
using testing_support::write_file;

const Media a4{"iso_a4_210x297mm", "A4", 595.28, 841.89};
const Media a5{"iso_a5_148x210mm", "A5", 419.53, 595.28};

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
    service.add("office", a4);
    // Three pages: 1 and 3 on the fronts behind a 12-space gutter, 2 on the back.
    write_file(dir.file("R.1ST"), page(1, 12) + page(3, 12));
    write_file(dir.file("R.2ND"), page(2));
  }

  PrintRequest request() const {
    PrintRequest r;
    r.odd_file = dir.file("R.1ST");
    r.even_file = dir.file("R.2ND");
    r.title = "report.txt";
    r.page_breaks = PageBreaks::lines;
    r.pitch = 12;
    r.destination = "office";
    r.settings_file = dir.file("config/pagetwin/printers");
    // Fronts in order, backs reversed, the finished stack as it is.
    r.paper_path = PaperPath{Tray::up, Output::down, Turn::upright};
    return r;
  }

  // Runs the flow, answering as the screen asks; every distinct screen is kept.
  PrintEnd run(const PrintRequest& r, std::vector<Answer> answers) {
    ScreenContext s(machine);
    s.kit.wn_init();
    size_t next = 0;
    testing_support::EverySheetRight all_right;
    // The question after the backs is answered "all right" unless the test answers it.
    const bool asked_about_sheets = std::any_of(answers.begin(), answers.end(), [](const Answer& a) {
      return a.text == testing_support::every_sheet_right_text;
    });
    machine.on_wait = [&](ScriptedMachine& m) {
      if (frames.empty() || frames.back().cells != m.video().cells) frames.push_back(m.video());
      if (!asked_about_sheets) all_right(m);
      if (next < answers.size() && shows(m.video(), answers[next].text)) {
        if (answers[next].also) answers[next].also();
        m.press(answers[next].key, m.now());
        ++next;
      }
    };
    const PrintEnd end = print_page_files(s, service, r);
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
  // A shared ~/.cups/lpoptions or settings file must not decide anything here.
  ScopedEnv home{"HOME", dir.file("home")};
  ScopedEnv config{"XDG_CONFIG_HOME", dir.file("home/.config")};
  ScopedEnv no_lpdest{"LPDEST", nullptr};
  ScopedEnv no_printer{"PRINTER", nullptr};
  FakePrintService service;
  ScriptedMachine machine;
  std::vector<VideoMemory> frames;
};

constexpr const char* ready_text = "Ready to print";
constexpr const char* turn_text = "Any key prints the backs, Esc stops.";
constexpr const char* press_any_key = "Press any key to continue...";

TEST_F(PrintFlowTest, BothJobsReachThePrinterAsTheirPaperPathWants) {
  service.add("plain").state.raw = true;  // a raw queue that names no paper: Letter is taken
  struct Case {
    const char* queue;
    const char* path;
    int copies;
    std::string fronts, backs;
    const char* margins;
    const char* orientation;
    bool finished_window;  // the last window says to turn the finished stack over
  };
  const std::string p1 = page(1, 12), p2 = page(2), p3 = page(3, 12), b = blank_page();
  const Case cases[] = {
      {"office", "tray-down,output-down", 1, p3 + p1, b + p2, "50 9 9", "none", false},
      {"office", "tray-up,output-down", 1, p1 + p3, b + p2, "50 9 9", "none", false},
      {"office", "tray-down,output-up,turned", 1, p3 + p1, p2 + b, "50 9 9", "6", true},
      {"plain", "tray-up,output-up,turned", 1, p1 + p3, p2 + b, "0 18 18", "none", true},
      {"office", "tray-up,output-up", 3, p1 + p3 + p1 + p3 + p1 + p3, p2 + b + p2 + b + p2 + b, "50 9 9", "none", true},
  };
  size_t jobs_before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.queue) + " " + c.path + " x" + std::to_string(c.copies));
    PrintRequest r = request();
    r.destination = c.queue;
    r.paper_path = parse_paper_path(c.path);
    r.copies = c.copies;
    size_t jobs_at_turn = 0;
    std::vector<Answer> answers{{ready_text, key::enter},
                                {turn_text, key::space, [&] { jobs_at_turn = service.jobs().size(); }}};
    if (c.finished_window) answers.push_back({"turn it over like", key::space});
    EXPECT_EQ(run(r, answers), PrintEnd::done);
    EXPECT_EQ(jobs_at_turn, jobs_before + 1) << "the turning window stands between the two jobs";
    ASSERT_EQ(service.jobs().size(), jobs_before + 2);
    const FakePrintService::Job& fronts = service.jobs()[jobs_before];
    const FakePrintService::Job& backs = service.jobs()[jobs_before + 1];
    EXPECT_TRUE(fronts.bytes == c.fronts) << "the fronts differ";
    EXPECT_TRUE(backs.bytes == c.backs) << "the backs differ";
    jobs_before += 2;
    for (const auto* job : {&fronts, &backs}) {
      EXPECT_EQ(job->destination, c.queue);
      EXPECT_EQ(job->option("cpi"), "12");
      EXPECT_EQ(job->option("lpi"), "6");
      EXPECT_EQ(job->option("page-top"), "0");
      EXPECT_EQ(job->option("page-bottom") + " " + job->option("page-left") + " " + job->option("page-right"),
                c.margins);
      EXPECT_EQ(job->state, JobState::completed);
    }
    EXPECT_EQ(fronts.title, "report.txt (fronts)");
    EXPECT_EQ(backs.title, "report.txt (backs)");
    EXPECT_EQ(fronts.document_name, "R.1ST");
    EXPECT_EQ(backs.document_name, "R.2ND");
    EXPECT_EQ(fronts.option("orientation-requested"), "none");
    EXPECT_EQ(backs.option("orientation-requested"), c.orientation);
  }
  EXPECT_EQ(read_file(dir.file("R.1ST")), p1 + p3);
  EXPECT_EQ(read_file(dir.file("R.2ND")), p2);
}

// The windows between and after the passes, and the summary's paper path, for a
// printer that turns the backs itself and a raw queue whose user must.
TEST_F(PrintFlowTest, TheWindowsSayWhatToDoWithTheStack) {
  service.add("plain").state.raw = true;
  struct Case {
    const char* queue;
    const char* path;
    std::vector<std::string> turning;  // rows 9 to 14 of the turning window
    std::vector<std::string> summary;  // rows 10 to 13 and 17, 18 of the summary's facts
  };
  const Case cases[] = {
      {"office",
       "tray-down,output-down,turned",
       {"Take the stack out, turn it over like the page of a book and put",
        "it back into the paper tray: the sheet printed first goes first.",
        "The tops of the pages go in first; the printed sides face up.", "2 sheets in all.",
        "1 sheet gets a blank back, so the stack stays whole.", "The printer prints the backs turned round."},
       {"  tray-down, output-down", "  fronts reversed", "  backs reversed", "  backs turned round", "", ""}},
      {"office",
       "tray-up,output-down",
       {"Take the stack out and put it back into the paper tray as it",
        "came out, without turning it over: the last sheet goes first.",
        "The tops of the pages go in first; the printed sides face down.", "2 sheets in all.",
        "1 sheet gets a blank back, so the stack stays whole.", ""},
       {"  tray-up, output-down", "  fronts in order", "  backs reversed", "  backs upright", "", ""}},
      {"plain",
       "tray-up,output-down,turned",
       {"Take the stack out and put it back into the paper tray as it",
        "came out, without turning it over: the last sheet goes first.",
        "Turn it round end to end too: the bottoms of the pages go in first.", "2 sheets in all.",
        "1 sheet gets a blank back, so the stack stays whole.", "In the tray the printed sides face down."},
       {"  tray-up, output-down", "  fronts in order", "  backs reversed", "  you turn the stack round",
        "Raw queue: the pitch and", "margins are its own."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PrintRequest r = request();
    r.destination = c.queue;
    r.paper_path = parse_paper_path(c.path);
    frames.clear();
    EXPECT_EQ(run(r, {{ready_text, key::enter}, {turn_text, key::space}}), PrintEnd::done);
    const VideoMemory* turning = frame_with(turn_text);
    ASSERT_NE(turning, nullptr);
    std::vector<std::string> rows;
    for (int row = 12; row <= 17; ++row) {
      std::string text = screen_row_text(*turning, row, 6, 70);
      rows.push_back(text.erase(text.find_last_not_of(' ') + 1));
    }
    EXPECT_EQ(rows, c.turning);
    const VideoMemory* summary = frame_with(ready_text);
    ASSERT_NE(summary, nullptr);
    rows.clear();
    for (int row : {11, 12, 13, 14, 18, 19}) {
      std::string text = screen_row_text(*summary, row, 53, 26);
      rows.push_back(text.erase(text.find_last_not_of(' ') + 1));
    }
    EXPECT_EQ(rows, c.summary);
  }
}

// A single page has no back: output that lands face down leaves it to be turned over.
TEST_F(PrintFlowTest, OnePageFaceDownIsTurnedOverAtTheEnd) {
  write_file(dir.file("R.1ST"), page(1, 12));
  write_file(dir.file("R.2ND"), "");
  EXPECT_EQ(run(request(), {{ready_text, key::enter}, {"turn it over like", key::space}}), PrintEnd::done);
  ASSERT_EQ(service.jobs().size(), 1u);
  EXPECT_NE(frame_with("page 1 then lies on top, facing up"), nullptr);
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
  EXPECT_TRUE(service.jobs().empty());
}

// Stopped before the first job, the queue still gets the command that prints the
// pages once it runs again: in the window where it fits, else on the terminal.
TEST_F(PrintFlowTest, AStoppedQueueSaysWhichPassIsMissingAndLeavesTheFilesAlone) {
  service.printer("office")->state.stopped = true;
  std::string recovery;
  PrintRequest r = request();
  r.recovery_line = &recovery;
  EXPECT_EQ(run(r, {{press_any_key, key::space}}), PrintEnd::failed);
  EXPECT_EQ(message_rows("The printer is stopped"),
            (std::vector<std::string>{
                "", "   The printer is stopped, or takes no jobs now:", "   office",
                "   cupsenable office starts it again.", "", "   Not printed: R.1ST (fronts), R.2ND (backs).",
                "   The command that prints it follows when Pagetwin ends.", "   Press any key to continue..."}));
  EXPECT_EQ(recovery, "pagetwin --reprint=office --paper-path=tray-up,output-down,upright report.txt");
  r.paper_path.reset();
  write_file(r.settings_file, "office tray-up,output-down\n");
  frames.clear();
  EXPECT_EQ(run(r, {{press_any_key, key::space}}), PrintEnd::failed);
  EXPECT_EQ(message_rows("The printer is stopped").at(6), "   pagetwin --reprint=office report.txt");
  EXPECT_TRUE(service.jobs().empty());
  EXPECT_EQ(read_file(dir.file("R.1ST")), page(1, 12) + page(3, 12));
  EXPECT_EQ(read_file(dir.file("R.2ND")), page(2));

  // Stopped while the stack is turned: the fronts are out, the backs are missing.
  service.printer("office")->state.stopped = false;
  frames.clear();
  EXPECT_EQ(run(request(), {{ready_text, key::enter},
                            {turn_text, key::space, [&] { service.printer("office")->state.stopped = true; }},
                            {press_any_key, key::space}}),
            PrintEnd::failed);
  const std::vector<std::string> rows = message_rows("The printer is stopped");
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[5], "   Printed: R.1ST (fronts). Not printed: R.2ND.");
  EXPECT_EQ(service.jobs().size(), 1u);
}

// The hint names the command that mends what is wrong with the queue.
TEST_F(PrintFlowTest, AStoppedOrRejectingQueueGetsTheCommandThatMendsIt) {
  struct Case {
    bool disabled, rejecting;
    const char* hint;
  };
  const Case cases[] = {
      {true, false, "   cupsenable office starts it again."},
      {false, true, "   cupsaccept office lets it take jobs again."},
      {true, true, "   cupsenable office; cupsaccept office start it again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hint);
    PrinterState& state = service.printer("office")->state;
    state = PrinterState{true, c.rejecting, c.disabled, ""};
    frames.clear();
    EXPECT_EQ(run(request(), {{press_any_key, key::space}}), PrintEnd::failed);
    EXPECT_EQ(message_rows("The printer is stopped").at(3), c.hint);
  }
}

// The server stops answering once the fronts were sent whole: the message says
// what is known, not that they were never printed.
TEST_F(PrintFlowTest, AServerLostAfterAPassWasSentSaysItIsUnconfirmed) {
  service.on_finish = [&](const FakePrintService::Job&) { service.no_server = "Bad file descriptor"; };
  EXPECT_EQ(run(request(), {{ready_text, key::enter}, {press_any_key, key::space}}), PrintEnd::failed);
  const std::vector<std::string> rows = message_rows("The print server stopped answering");
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[3], "   The job was sent, but CUPS could not confirm it printed.");
  EXPECT_EQ(rows[5], "   Unconfirmed: R.1ST. Not printed: R.2ND.");
  ASSERT_EQ(service.jobs().size(), 1u);

  // The line keeps its start: names of ten letters stand whole, longer ones are cut.
  struct Case {
    const char* name;
    const char* line;
  };
  const Case cases[] = {
      {"REPORT", "   Unconfirmed: REPORT.1ST. Not printed: REPORT.2ND."},
      {"QUARTERLY-REPORT-2027", "   Unconfirmed: ...T-2027.1ST. Not printed: ...T-2027.2ND."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = dir.file(c.name);
    write_file(base + ".1ST", page(1, 12) + page(3, 12));
    write_file(base + ".2ND", page(2));
    PrintRequest r = request();
    r.odd_file = base + ".1ST";
    r.even_file = base + ".2ND";
    service.no_server.clear();
    frames.clear();
    EXPECT_EQ(run(r, {{ready_text, key::enter}, {press_any_key, key::space}}), PrintEnd::failed);
    EXPECT_EQ(message_rows("The print server stopped answering").at(5), c.line);
  }
}

TEST_F(PrintFlowTest, AJobCancelledOnTheServerOrWithEscSaysSo) {
  struct Case {
    const char* name;
    std::function<void(ScriptedMachine&)> cancel;
    const char* reason;
  };
  const Case cases[] = {
      {"cancelled on the server", [&](ScriptedMachine&) { service.cancel_all("office"); }, ""},
      {"Esc", [](ScriptedMachine& m) { m.press(key::esc, m.now()); }, "   You cancelled it with Esc."},
  };
  // The printer takes the job but never ends it.
  service.printer("office")->held = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frames.clear();
    EXPECT_EQ(
        run(request(),
            {{ready_text, key::enter}, {": printing", 0, [&] { c.cancel(machine); }}, {press_any_key, key::space}}),
        PrintEnd::failed);
    const std::vector<std::string> rows = message_rows("The job was cancelled");
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[2], "   office, job " + std::to_string(service.jobs().back().id));
    EXPECT_EQ(rows[3], c.reason);
    EXPECT_EQ(rows[5], "   Not printed: R.1ST (fronts), R.2ND (backs).");
    EXPECT_EQ(service.jobs().back().state, JobState::cancelled);
    EXPECT_EQ(frame_with(turn_text), nullptr) << "no turning after a cancelled fronts job";
  }
  EXPECT_EQ(read_file(dir.file("R.1ST")), page(1, 12) + page(3, 12));
  EXPECT_EQ(read_file(dir.file("R.2ND")), page(2));
}

TEST_F(PrintFlowTest, CtrlCWhileAJobIsFollowedEndsTheProgramAndTakesTheJobBack) {
  // What stood on the screen before: a closed window would bring some of it back.
  for (int r = 0; r < VideoMemory::rows; ++r)
    for (int c = 0; c < VideoMemory::cols; ++c) machine.video().at(r, c) = Cell{'x', 0x07};
  service.printer("office")->held = true;
  int status = -1;
  try {
    run(request(), {{ready_text, key::enter}, {": printing", key::ctrl_c}});
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  EXPECT_EQ(status, 0);
  // The screen stays as Ctrl-C left it, blank; the job does not print later.
  for (const std::string& row : screen_text(machine.video())) EXPECT_EQ(row, std::string(80, ' '));
  ASSERT_EQ(service.jobs().size(), 1u);
  EXPECT_EQ(service.jobs().front().state, JobState::cancelled);
}

TEST_F(PrintFlowTest, AnUnknownPrinterOrNoServerGivesItsMessage) {
  PrintRequest r = request();
  r.destination = "nowhere";
  EXPECT_EQ(run(r, {{press_any_key, key::space}}), PrintEnd::skipped);
  EXPECT_EQ(message_rows("The print server knows no printer")[2], "   nowhere");

  service.no_server = "Nothing answers at /run/no-such-server.sock.";
  for (const std::string& name : {std::string("office"), std::string()}) {
    frames.clear();
    r.destination = name;
    EXPECT_EQ(run(r, {{press_any_key, key::space}}), PrintEnd::skipped);
    const std::vector<std::string> rows = message_rows("No printer");
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[1], "   No printer: no print server answers, or it knows none.");
    EXPECT_EQ(rows[3], "   Nothing answers at /run/no-such-server.sock.");
    EXPECT_EQ(rows[5], "   Not printed: R.1ST (fronts), R.2ND (backs).");
  }
  EXPECT_TRUE(service.jobs().empty());

  // Asked before the split (--print), the same message names no page file: none is
  // made yet.
  service.no_server.clear();
  r.destination = "nowhere";
  ScreenContext s(machine);
  s.kit.wn_init();
  std::vector<std::string> shown;
  bool pressed = false;
  machine.on_wait = [&](ScriptedMachine& m) {
    if (pressed) return;
    shown = screen_text(m.video());
    m.press(key::space, m.now());
    pressed = true;
  };
  EXPECT_FALSE(printer_on_offer(s, service, r));
  ASSERT_TRUE(pressed);
  const auto says = [&](const std::string& text) {
    return std::any_of(shown.begin(), shown.end(),
                       [&](const std::string& row) { return row.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(says("The print server knows no printer of this name:"));
  EXPECT_FALSE(says("R.1ST")) << "a page file that is not there yet";
}

// While the server is asked (an unreachable printer may take it to its limit), a
// window names what is asked for, and Esc gives the asking up without a message.
// The window is gone once the answer comes.
TEST_F(PrintFlowTest, WhileTheServerIsAskedAWindowNamesThePrinter) {
  struct Case {
    std::string destination;
    std::string asking;
  };
  const Case cases[] = {
      {"office", "Asking office..."},
      {"", "Asking the print server for its printers..."},
      {"ipp://10.255.255.1/ipp/print", "Asking ipp://10.255.255.1/ipp/print..."},
  };
  service.add("ipp://10.255.255.1/ipp/print", a4);
  service.printer("office")->destination.is_default = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asking);
    PrintRequest r = request();
    r.destination = c.destination;
    std::vector<std::string> asked_under;
    service.on_lookup = [&] {
      asked_under = screen_text(machine.video());
      return true;
    };
    const auto shown = [](const std::vector<std::string>& rows, const std::string& text) {
      return std::any_of(rows.begin(), rows.end(),
                         [&](const std::string& row) { return row.find(text) != std::string::npos; });
    };
    frames.clear();
    // With no printer named, the two the server knows come as a menu.
    std::vector<Answer> answers;
    if (c.destination.empty()) answers.push_back({"office  (default)", key::enter});
    answers.push_back({ready_text, key::esc});
    EXPECT_EQ(run(r, answers), PrintEnd::skipped);
    EXPECT_TRUE(shown(asked_under, c.asking));
    EXPECT_TRUE(shown(asked_under, "Esc stops the asking."));
    for (const VideoMemory& v : frames) EXPECT_FALSE(shows(v, "Esc stops the asking.")) << "left open at a wait";

    // Esc while the server is asked: the asking ends, with no message and no job.
    service.on_lookup = [&] {
      machine.press(key::esc, machine.now());
      return service.wait_hook();
    };
    frames.clear();
    EXPECT_EQ(run(r, {}), PrintEnd::skipped);
    for (const VideoMemory& v : frames) EXPECT_FALSE(shows(v, press_any_key));
  }
  service.on_lookup = nullptr;
  EXPECT_TRUE(service.jobs().empty());
}

TEST_F(PrintFlowTest, SeveralPrintersGiveAMenuWithTheDefaultFirst) {
  service.add("lab", a4, true);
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

// A printer's name as the summary shows it, in four cells.
std::string padded_name(int number) {
  std::string name = "p" + std::to_string(number);
  name.resize(4, ' ');
  return name;
}

// The rows from the menu's top border to its bottom border, in one column of its
// left border, on a screen filled with 'x' before.
std::vector<int> border_rows(const VideoMemory& v, int col) {
  std::vector<int> rows;
  for (int r = 0; r < VideoMemory::rows; ++r)
    if (v.at(r, col).ch != 'x') rows.push_back(r);
  return rows;
}

TEST_F(PrintFlowTest, ALongListOfPrintersScrollsWithinTheScreen) {
  // 11 printers fill the window; from 12 on it scrolls. The window's bottom border
  // stays on row 22: a terminal of 24 rows shows it whole, and the status line (row
  // 24) and the main window's border (row 23) stay uncovered.
  struct Case {
    int printers;
    std::vector<uint16_t> keys;  // after the menu shows, before Enter
    int chosen;                  // from 1, the default (printer 1) first
  };
  const Case cases[] = {
      {11, {key::up}, 11},
      {12, {key::up}, 12},
      {13, std::vector<uint16_t>(12, key::down), 13},
      {15, {key::up, key::up}, 14},
      {15, std::vector<uint16_t>(15, key::down), 1},
      {40, {key::up, key::down, key::down}, 2},
      {40, std::vector<uint16_t>(25, key::space), 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.printers) + " printers, " + std::to_string(c.keys.size()) + " keys");
    FakePrintService many;
    for (int i = 1; i <= c.printers; ++i) many.add("p" + std::to_string(i), a4, i == 1);
    std::swap(service, many);
    for (int r = 0; r < VideoMemory::rows; ++r)
      for (int col = 0; col < VideoMemory::cols; ++col) machine.video().at(r, col) = Cell{'x', 0x07};
    PrintRequest r = request();
    r.destination.clear();
    std::vector<Answer> answers{{"Print on which printer?", c.keys.empty() ? key::enter : c.keys.front()}};
    for (size_t k = 1; k < c.keys.size(); ++k) answers.push_back({"", c.keys[k]});
    if (!c.keys.empty()) answers.push_back({"", key::enter});
    answers.push_back({ready_text, key::esc});
    frames.clear();
    EXPECT_EQ(run(r, answers), PrintEnd::skipped);
    ASSERT_NE(frame_with(ready_text), nullptr);
    EXPECT_EQ(screen_row_text(*frame_with(ready_text), 3, 55, 4), padded_name(c.chosen));
    // Every screen of the menu: inside rows 4 to 22, whatever was scrolled.
    int last_seen = 0;
    for (const VideoMemory& v : frames) {
      if (!shows(v, "Print on which printer?")) continue;
      const std::vector<int> rows = border_rows(v, 16);
      ASSERT_FALSE(rows.empty());
      EXPECT_EQ(rows.front(), 4);
      EXPECT_EQ(rows.back(), c.printers >= 11 ? 22 : 4 + c.printers + 7);
      for (int col = 0; col < VideoMemory::cols; ++col) {
        EXPECT_EQ(v.at(23, col).ch, 'x');
        EXPECT_EQ(v.at(24, col).ch, 'x');
      }
      for (int row = 8; row <= 18; ++row) {
        const std::string name = screen_row_text(v, row, 21, 4);
        if (name[0] == 'p') last_seen = std::max(last_seen, std::stoi(name.substr(1)));
      }
    }
    if (c.printers > 11) {
      EXPECT_TRUE(frame_with("Printers 1-11 of " + std::to_string(c.printers) + "; the list scrolls.") != nullptr);
    }
    EXPECT_GE(last_seen, c.chosen) << "the chosen printer was shown";
    std::swap(service, many);
  }
}

TEST_F(PrintFlowTest, PaperShorterThanAPageIsRefusedUnlessPagesEndWithFormfeeds) {
  service.add("small", a5);
  PrintRequest r = request();
  r.destination = "small";
  EXPECT_EQ(run(r, {{press_any_key, key::space}}), PrintEnd::failed);
  EXPECT_EQ(message_rows("The paper is shorter")[2], "   small: A5, 8.27 inches long");
  EXPECT_EQ(message_rows("The paper is shorter")[3], "   Pages ending in formfeeds would fit: use --formfeeds.")
      << "the advice whole";
  EXPECT_TRUE(service.jobs().empty());

  // As --formfeeds writes them: the formfeed ends the 66th line.
  const auto with_formfeed = [](std::string text) { return text.replace(text.size() - 1, 1, "\f"); };
  write_file(dir.file("R.1ST"), with_formfeed(page(1, 12)) + with_formfeed(page(3, 12)));
  write_file(dir.file("R.2ND"), with_formfeed(page(2)));
  r.formfeeds = true;
  EXPECT_EQ(run(r, {{ready_text, key::enter}, {turn_text, key::space}}), PrintEnd::done);
  ASSERT_EQ(service.jobs().size(), 2u);
  EXPECT_TRUE(service.jobs()[0].bytes == with_formfeed(page(1, 12)) + with_formfeed(page(3, 12)));
  EXPECT_EQ(service.jobs()[0].option("lpi"), "7.99");
}

// Formfeed pages of 40, 80, 40, 40, 40, 40 and 40 lines: the 80-line page would run
// onto a sheet of its own and put every later back one sheet late. The lines are set
// closer so that it fits, or, past 8 an inch, nothing is printed. A raw queue sends
// the bytes to a printer that keeps its own 66 lines a sheet, whatever lpi is asked:
// a page over 66 lines is refused there, with the way out.
TEST_F(PrintFlowTest, AFormfeedPageLongerThanASheetSetsTheLinesCloserOrIsRefused) {
  service.add("plain").state.raw = true;
  struct Case {
    const char* queue;
    int long_page;
    const char* lpi;  // empty: refused
  };
  const Case cases[] = {{"office", 80, "6.85"}, {"office", 70, "6"}, {"office", 120, ""},
                        {"plain", 66, "6"},     {"plain", 67, ""},   {"plain", 95, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.queue) + ", " + std::to_string(c.long_page));
    std::string odd, even;
    for (int p = 1; p <= 7; ++p) {
      const int lines = p == 2 ? c.long_page : 40;
      std::string text;
      for (int line = 1; line <= lines; ++line)
        text += "page " + std::to_string(p) + " line " + std::to_string(line) + (line < lines ? "\r\n" : "\f");
      (p % 2 == 1 ? odd : even) += text;
    }
    write_file(dir.file("R.1ST"), odd);
    write_file(dir.file("R.2ND"), even);
    PrintRequest r = request();
    r.page_breaks = PageBreaks::formfeeds;
    r.destination = c.queue;
    frames.clear();
    const size_t jobs_before = service.jobs().size();
    if (*c.lpi == '\0') {
      EXPECT_EQ(run(r, {{press_any_key, key::space}}), PrintEnd::failed);
      const std::vector<std::string> office_rows{"",
                                                 "   A page is longer than a sheet holds at 8 lines an inch:",
                                                 "   office: A4, 11.69 inches long",
                                                 "   Its longest page has 120 lines.",
                                                 "",
                                                 "   Not printed: R.1ST (fronts), R.2ND (backs).",
                                                 "",
                                                 "   Press any key to continue..."};
      const std::vector<std::string> raw_rows{
          "",         "   A raw queue cannot set the lines of a long page closer:",
          "   plain", "   Its longest page has " + std::to_string(c.long_page) + " lines, a sheet 66.",
          "",         "   Split with --layout=numbered, or use a queue not raw.",
          "",         "   Press any key to continue..."};
      EXPECT_EQ(message_rows("Press any key"), std::string(c.queue) == "plain" ? raw_rows : office_rows);
      EXPECT_EQ(service.jobs().size(), jobs_before);
      continue;
    }
    EXPECT_EQ(run(r, {{ready_text, key::enter}, {turn_text, key::space}}), PrintEnd::done);
    ASSERT_EQ(service.jobs().size(), jobs_before + 2);
    for (size_t j = jobs_before; j < jobs_before + 2; ++j) {
      EXPECT_EQ(service.jobs()[j].option("lpi"), c.lpi);
      EXPECT_EQ(service.jobs()[j].option("page-bottom"), "0") << "the whole sheet";
    }
  }
}

TEST_F(PrintFlowTest, TheFirstUseAsksKeepsTheAnswerAndADamagedFileAsksAgain) {
  PrintRequest r = request();
  r.paper_path.reset();
  // First use: the question, answered with its second choice, then Esc at the summary.
  EXPECT_EQ(run(r, {{"Pagetwin does not know yet", key::down}, {"", key::enter}, {ready_text, key::esc}}),
            PrintEnd::skipped);
  const VideoMemory* question = frame_with("Pagetwin does not know yet");
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(screen_row_text(*question, 4, 7, 7), "office:");
  EXPECT_NE(read_file(r.settings_file).find("\noffice tray-down,output-up,upright\n"), std::string::npos);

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
  EXPECT_EQ(rows[3], "   line 1 is not PRINTER TRAY,OUTPUT[,TURN]");
  EXPECT_EQ(read_file(r.settings_file).substr(read_file(r.settings_file).find("# damaged")),
            "# damaged, kept as it was: office same,sideways,blank\noffice tray-down,output-down,upright\n");

  // Another printer's damaged line does not touch this one's valid line.
  write_file(r.settings_file, "lab same,sideways\noffice tray-up,output-up\n");
  frames.clear();
  EXPECT_EQ(run(r, {{ready_text, key::esc}}), PrintEnd::skipped);
  EXPECT_EQ(frame_with("The printer settings file is damaged"), nullptr);
  EXPECT_NE(frame_with("tray-up, output-up"), nullptr);
  // Nor does it keep this printer from being asked and kept, without a message.
  write_file(r.settings_file, "lab same,sideways\n");
  frames.clear();
  EXPECT_EQ(run(r, {{"Pagetwin does not know yet", key::enter}, {ready_text, key::esc}}), PrintEnd::skipped);
  EXPECT_EQ(frame_with("The printer settings file is damaged"), nullptr);
  EXPECT_EQ(read_file(r.settings_file).substr(read_file(r.settings_file).find("lab")),
            "lab same,sideways\noffice tray-down,output-down,upright\n");
}

// A settings file that cannot be read is told before the question, and left as it is
// after it: the answer is not kept, and the user is told that too.
TEST_F(PrintFlowTest, AnUnreadableSettingsFileIsLeftAndTheAnswerIsToldNotKept) {
  PrintRequest r = request();
  r.paper_path.reset();
  const std::string huge(1 << 17, '#');
  std::filesystem::create_directories(std::filesystem::path(r.settings_file).parent_path());
  write_file(r.settings_file, huge);
  EXPECT_EQ(run(r, {{"far too long for a settings file", key::space},
                    {"Pagetwin does not know yet", key::enter},
                    {"The printer settings couldn't be saved", key::space},
                    {ready_text, key::esc}}),
            PrintEnd::skipped);
  const std::vector<std::string> rows = message_rows("The printer settings couldn't be saved");
  std::string said;
  for (const std::string& row : rows) said += row + "\n";
  EXPECT_NE(said.find("it could not be read, so it is left as it is"), std::string::npos) << said;
  EXPECT_EQ(read_file(r.settings_file), huge);
}

// The first-use menu's eight paper paths, each line as it reads and the path it keeps.
TEST_F(PrintFlowTest, EachFirstUseChoiceIsThePaperPathItSays) {
  struct Case {
    int downs;
    const char* line;
    const char* kept;
  };
  const Case cases[] = {
      {0, "Prints the top sheet's underside; lands face down; backs upright", "tray-down,output-down,upright"},
      {1, "Prints the top sheet's underside; lands face up; backs upright", "tray-down,output-up,upright"},
      {2, "Prints the top sheet's upper side; lands face down; backs upright", "tray-up,output-down,upright"},
      {3, "Prints the top sheet's upper side; lands face up; backs upright", "tray-up,output-up,upright"},
      {4, "Prints the top sheet's underside; lands face down; backs upside down", "tray-down,output-down,turned"},
      {5, "Prints the top sheet's underside; lands face up; backs upside down", "tray-down,output-up,turned"},
      {6, "Prints the top sheet's upper side; lands face down; backs upside down", "tray-up,output-down,turned"},
      {7, "Prints the top sheet's upper side; lands face up; backs upside down", "tray-up,output-up,turned"},
  };
  PrintRequest r = request();
  r.paper_path.reset();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept);
    std::filesystem::remove(r.settings_file);
    frames.clear();
    std::vector<Answer> answers;
    for (int i = 0; i < c.downs; ++i) answers.push_back({i == 0 ? "Pagetwin does not know yet" : "", key::down});
    answers.push_back({c.downs == 0 ? "Pagetwin does not know yet" : "", key::enter});
    answers.push_back({ready_text, key::esc});
    EXPECT_EQ(run(r, answers), PrintEnd::skipped);
    const VideoMemory* question = frame_with("Pagetwin does not know yet");
    ASSERT_NE(question, nullptr);
    // The window's inside starts at row 2, column 3; the choices stand on rows 4 to 11.
    const int width = static_cast<int>(strlen(c.line)) + 1;
    EXPECT_EQ(screen_row_text(*question, 2 + 4 + c.downs, 6, width), c.line + std::string(" "));
    EXPECT_NE(read_file(r.settings_file).find("\noffice " + std::string(c.kept) + "\n"), std::string::npos);
  }
}

// A printer that prints both sides itself: asked about first, then one job with
// sides=two-sided-long-edge, the pages in order, a blank back only where a further
// copy follows, and no turning window. The answer is kept.
TEST_F(PrintFlowTest, ADuplexPrinterGetsOneJobWithBothSides) {
  service.printer("office")->duplex = true;
  PrintRequest r = request();
  r.paper_path.reset();
  r.copies = 2;
  const char* sides_question = "This printer can print both sides of a sheet itself.";
  EXPECT_EQ(run(r, {{sides_question, key::enter}, {ready_text, key::enter}}), PrintEnd::done);
  EXPECT_EQ(frame_with(turn_text), nullptr) << "no turning window";
  EXPECT_NE(frame_with("Enter prints both sides."), nullptr);
  ASSERT_EQ(service.jobs().size(), 1u);
  const FakePrintService::Job& job = service.jobs()[0];
  EXPECT_EQ(job.option("sides"), "two-sided-long-edge");
  EXPECT_EQ(job.title, "report.txt (both sides)");
  EXPECT_TRUE(job.bytes == page(1, 12) + page(2) + page(3, 12) + blank_page() + page(1, 12) + page(2) + page(3, 12));
  EXPECT_NE(read_file(r.settings_file).find("\noffice duplex\n"), std::string::npos);

  // Kept: no question; a one-sided path given for this run turns the stack by hand.
  frames.clear();
  r.copies = 1;
  EXPECT_EQ(run(r, {{ready_text, key::enter}}), PrintEnd::done);
  EXPECT_EQ(frame_with(sides_question), nullptr);
  ASSERT_EQ(service.jobs().size(), 2u);
  EXPECT_TRUE(service.jobs()[1].bytes == page(1, 12) + page(2) + page(3, 12));
  r.paper_path = PaperPath{};
  EXPECT_EQ(run(r, {{ready_text, key::enter}, {turn_text, key::space}}), PrintEnd::done);
  ASSERT_EQ(service.jobs().size(), 4u);
  EXPECT_EQ(service.jobs()[2].option("sides"), "none");

  // The duplex unit jams: the second choice turns by hand, and that is kept.
  write_file(r.settings_file, "");
  r.paper_path.reset();
  frames.clear();
  EXPECT_EQ(run(r, {{sides_question, key::down},
                    {"", key::enter},
                    {"Pagetwin does not know yet", key::enter},
                    {ready_text, key::esc}}),
            PrintEnd::skipped);
  EXPECT_NE(read_file(r.settings_file).find("\noffice tray-down,output-down,upright\n"), std::string::npos);
}

// A pass that goes missing once printing began: its message gives the command that
// prints it again (or says it follows, where it is longer than the row), and the
// run leaves the command for the terminal.
TEST_F(PrintFlowTest, AMissingPassGivesTheCommandThatPrintsIt) {
  std::string recovery;
  PrintRequest r = request();
  r.paper_path.reset();
  r.recovery_line = &recovery;
  std::filesystem::create_directories(std::filesystem::path(r.settings_file).parent_path());
  write_file(r.settings_file, "office tray-down,output-down\n");
  // The fronts cancelled on the server: both sides are missing.
  service.printer("office")->held = true;
  EXPECT_EQ(run(r, {{ready_text, key::enter},
                    {": printing", 0, [&] { service.cancel_all("office"); }},
                    {press_any_key, key::space}}),
            PrintEnd::failed);
  EXPECT_EQ(message_rows("The job was cancelled").at(6), "   pagetwin --reprint=office report.txt");
  EXPECT_EQ(recovery, "pagetwin --reprint=office report.txt");

  // Esc at the turning window: the backs are missing.
  service.printer("office")->held = false;
  recovery.clear();
  frames.clear();
  EXPECT_EQ(run(r, {{ready_text, key::enter}, {turn_text, key::esc}}), PrintEnd::fronts_only);
  EXPECT_EQ(recovery, "pagetwin --reprint=office --side=backs report.txt");

  // A long command follows on the terminal; a file name with a blank is quoted.
  r.paper_path = parse_paper_path("tray-up,output-up,turned");
  r.title = "my report.txt";
  r.copies = 2;
  frames.clear();
  EXPECT_EQ(run(r, {{ready_text, key::enter},
                    {turn_text, key::space, [&] { service.printer("office")->state.stopped = true; }},
                    {press_any_key, key::space}}),
            PrintEnd::failed);
  EXPECT_EQ(message_rows("The printer is stopped").at(6), "   The command that prints it follows when Pagetwin ends.");
  EXPECT_EQ(recovery,
            "pagetwin --reprint=office --paper-path=tray-up,output-up,turned --copies=2 --side=backs 'my report.txt'");
}

// The question after the backs: a sheet that went wrong is printed again from it to
// the end of its copy, both sides: first the finished sheets out and blank paper in,
// then the fronts, the turning window and the backs, then where the new sheets go;
// then the question again. A number outside the print is told and typed again.
TEST_F(PrintFlowTest, TheJamQuestionPrintsFromTheWrongSheetAgain) {
  write_file(dir.file("R.1ST"), page(1, 12) + page(3, 12) + page(5, 12));
  write_file(dir.file("R.2ND"), page(2) + page(4));
  PrintRequest r = request();
  r.paper_path = parse_paper_path("tray-up,output-down");  // fronts in order, backs reversed
  const char* question = testing_support::every_sheet_right_text;
  EXPECT_EQ(run(r, {{ready_text, key::enter},
                    {turn_text, key::space},
                    {question, key::digit_1 + 8},  // 9: no such sheet
                    {"(1 to 3): 9", key::enter},
                    {"This print has no sheet 9: type 1 to 3.", key::digit_1 + 1},  // 2
                    {"(1 to 3): 2", key::enter},
                    {"Any key prints their fronts", key::space},
                    {turn_text, key::space},
                    {"In the stack set aside", key::space},
                    {question, key::enter}}),
            PrintEnd::done);
  ASSERT_EQ(service.jobs().size(), 4u);
  EXPECT_TRUE(service.jobs()[2].bytes == page(3, 12) + page(5, 12));
  EXPECT_TRUE(service.jobs()[3].bytes == blank_page() + page(4));
  EXPECT_NE(frame_with("Sheets 2 to 3: 2 sheets in all."), nullptr);
  const auto rows = [&](const char* text) {
    std::vector<std::string> inside;
    const VideoMemory* v = frame_with(text);
    if (v == nullptr) return inside;
    for (int row = 8; row <= 14; ++row) {
      std::string line = screen_row_text(*v, row, 10, 64);
      line.erase(line.find_last_not_of(' ') + 1);
      inside.push_back(line);
    }
    return inside;
  };
  EXPECT_EQ(
      rows("Any key prints their fronts"),
      (std::vector<std::string>{
          "Sheets 2 to 3 are printed again.", "", "First take the finished sheets out of the printer and set them",
          "aside, the wrong ones with them; load no printed sheet.", "Put 2 blank sheets in the paper tray.", "",
          "Any key prints their fronts, Esc stops."}));
  EXPECT_EQ(rows("In the stack set aside"),
            (std::vector<std::string>{"Sheets 2 to 3 are printed again.",
                                      "Take them out as they lie:", "page 3 then lies on top, facing up.", "",
                                      "In the stack set aside, throw away the wrong ones,",
                                      "sheets 2 to 3, and put these in their place,", "under sheet 1."}));
}

// With copies, the question asks the copy first, and every window names it.
TEST_F(PrintFlowTest, TheJamQuestionAsksWhichCopy) {
  PrintRequest r = request();
  r.copies = 2;
  r.paper_path = parse_paper_path("tray-up,output-up");  // the finished stack is turned over
  const char* question = testing_support::every_sheet_right_text;
  EXPECT_EQ(run(r, {{ready_text, key::enter},
                    {turn_text, key::space},
                    {"page 1 then lies on top", key::space},
                    {question, key::digit_1 + 2},  // 3: no such copy
                    {"(1 to 2): 3", key::enter},
                    {"This print has no copy 3: type 1 to 2.", key::digit_1 + 1},
                    {"(1 to 2): 2", key::enter},
                    {"Copy 2, first sheet wrong (1 to 2): ", key::digit_1},
                    {"(1 to 2): 1", key::enter},
                    {"Any key prints their fronts", key::space},
                    {turn_text, key::space},
                    {"In the stack set aside", key::space},
                    {question, key::esc}}),
            PrintEnd::done);
  ASSERT_EQ(service.jobs().size(), 4u);
  EXPECT_TRUE(service.jobs()[2].bytes == page(1, 12) + page(3, 12)) << "one copy again";
  EXPECT_NE(frame_with("Sheets 1 to 2 of copy 2 are printed again."), nullptr);
  EXPECT_NE(frame_with("Sheets 1 to 2 of copy 2: 2 sheets in all."), nullptr);
  EXPECT_NE(frame_with("Take them out and turn them over like the page of a book:"), nullptr);
  EXPECT_NE(frame_with("sheets 1 to 2 of copy 2, and put these in their place,"), nullptr);
  EXPECT_NE(frame_with("under sheet 2 of copy 1."), nullptr);
}

// Only this run's pages are printed: the pages of earlier runs stay in the files.
// A range of sheets and one pass print what they name, as the turning window counts.
TEST_F(PrintFlowTest, ThisRunsPagesARangeOfSheetsAndOnePass) {
  // An earlier run's two pages (sheet 1), then this run's three.
  write_file(dir.file("R.1ST"), page(91, 12) + page(1, 12) + page(3, 12));
  write_file(dir.file("R.2ND"), page(92) + page(2));
  PrintRequest r = request();
  r.first_page = 1;
  r.paper_path = parse_paper_path("tray-down,output-down");
  EXPECT_EQ(run(r, {{ready_text, key::enter}, {turn_text, key::space}}), PrintEnd::done);
  EXPECT_NE(frame_with("2 sheets in all."), nullptr);
  ASSERT_EQ(service.jobs().size(), 2u);
  const std::string fronts = service.jobs()[0].bytes, backs = service.jobs()[1].bytes;
  EXPECT_EQ(fronts.find("page 91"), std::string::npos) << "an earlier run's page";
  EXPECT_NE(fronts.find("page 1 line 1\r"), std::string::npos);
  EXPECT_NE(fronts.find("page 3 line 1\r"), std::string::npos);
  EXPECT_EQ(backs.find("page 92"), std::string::npos);

  // Sheets 2 on, of the whole files (a reprint): pages 3 and 4 on sheet 2, 5 alone.
  write_file(dir.file("R.1ST"), page(1, 12) + page(3, 12) + page(5, 12));
  write_file(dir.file("R.2ND"), page(2) + page(4));
  r.first_page = 0;
  r.sheets = SheetRange{2, 0};
  frames.clear();
  EXPECT_EQ(run(r, {{ready_text, key::enter}, {turn_text, key::space}}), PrintEnd::done);
  EXPECT_NE(frame_with("2 sheets in all."), nullptr);
  EXPECT_NE(frame_with("Left: front of sheet 2,"), nullptr) << "the preview names the sheet it shows";
  EXPECT_NE(frame_with("Enter prints the fronts."), nullptr);
  ASSERT_EQ(service.jobs().size(), 4u);
  EXPECT_EQ(service.jobs()[2].bytes.find("page 1 line"), std::string::npos);
  EXPECT_NE(service.jobs()[2].bytes.find("page 5 line 1\r"), std::string::npos);
  EXPECT_NE(service.jobs()[3].bytes.find("page 4 line 1\r"), std::string::npos);
  EXPECT_EQ(service.jobs()[3].bytes.find("page 2 line"), std::string::npos);

  // The backs alone: the turning window, then one job.
  r.sides = Sides::backs;
  frames.clear();
  EXPECT_EQ(run(r, {{ready_text, key::enter}, {turn_text, key::space}}), PrintEnd::done);
  ASSERT_EQ(service.jobs().size(), 5u);
  EXPECT_NE(service.jobs()[4].bytes.find("page 4 line 1\r"), std::string::npos);
  EXPECT_EQ(service.jobs()[4].title, "report.txt (backs)");
  EXPECT_NE(frame_with("Enter prints the backs."), nullptr);
  EXPECT_EQ(frame_with("Enter prints the fronts."), nullptr);

  // The fronts alone: one job, no turning window.
  r.sides = Sides::fronts;
  frames.clear();
  EXPECT_EQ(run(r, {{ready_text, key::enter}}), PrintEnd::fronts_only);
  ASSERT_EQ(service.jobs().size(), 6u);
  EXPECT_EQ(service.jobs()[5].title, "report.txt (fronts)");
  EXPECT_EQ(frame_with(turn_text), nullptr);

  // A range beyond the last sheet prints nothing and says why.
  r.sides = Sides::both;
  r.sheets = SheetRange{7, 0};
  frames.clear();
  EXPECT_EQ(run(r, {{press_any_key, key::space}}), PrintEnd::failed);
  EXPECT_EQ(message_rows("A page file couldn't be read").at(3), "   It holds 3 sheets, none from sheet 7 on.");
  EXPECT_EQ(service.jobs().size(), 6u);
}

// A page file that is missing is found before anything is asked: no printer menu,
// no paper-path question, no job.
TEST_F(PrintFlowTest, AMissingPageFileIsToldBeforeAnyQuestion) {
  service.add("lab", a4);
  std::filesystem::remove(dir.file("R.2ND"));
  PrintRequest r = request();
  r.destination.clear();
  r.paper_path.reset();
  r.reprint = true;
  EXPECT_EQ(run(r, {{press_any_key, key::space}}), PrintEnd::failed);
  const std::vector<std::string> rows = message_rows("A page file couldn't be read");
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_TRUE(rows[2].ends_with("R.2ND")) << rows[2];
  EXPECT_EQ(frame_with("Print on which printer?"), nullptr);
  EXPECT_EQ(frame_with("Pagetwin does not know yet"), nullptr);
  EXPECT_TRUE(service.jobs().empty());
}

// --paper-path=duplex on a printer that cannot: said so, then the usual question.
TEST_F(PrintFlowTest, DuplexAskedOfAOneSidedPrinterTurnsByHand) {
  PrintRequest r = request();
  r.paper_path.reset();
  r.duplex = true;
  EXPECT_EQ(run(r, {{press_any_key, key::space}, {"Pagetwin does not know yet", key::esc}}), PrintEnd::skipped);
  const std::vector<std::string> rows = message_rows("The printer does not print both sides itself");
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[2], "   office");
  EXPECT_EQ(rows[5], "   The stack is turned by hand instead.");
  EXPECT_TRUE(service.jobs().empty());
}

TEST_F(PrintFlowTest, TheOneSheetTestPrintsA1ThenA2AndKeepsWhatCameOut) {
  PrintRequest r = request();
  r.paper_path.reset();
  EXPECT_EQ(run(r, {{"Pagetwin does not know yet", key::up},
                    {"", key::enter},
                    {"Put one sheet alone into the paper tray", key::space},
                    {"Where is the 1 on the sheet", key::down},
                    {"", key::enter},
                    {"How did the sheet land", key::down},
                    {"", key::enter},
                    {"Now put the sheet back", key::space},
                    {"How is the 2?", key::down},
                    {"", key::enter},
                    {ready_text, key::esc}}),
            PrintEnd::skipped);
  ASSERT_EQ(service.jobs().size(), 2u);
  EXPECT_TRUE(service.jobs()[0].bytes == test_sheet_text(1));
  EXPECT_TRUE(service.jobs()[1].bytes == test_sheet_text(2));
  // The 1 on the side that faced down in the tray: it is put back facing up.
  EXPECT_NE(frame_with("the 1 facing up, the top of the 1 going in first."), nullptr);
  EXPECT_NE(read_file(r.settings_file).find("\noffice tray-down,output-up,turned\n"), std::string::npos);
}

}  // namespace
}  // namespace pagetwin
