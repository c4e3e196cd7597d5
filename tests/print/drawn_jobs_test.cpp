// The print flow's drawn jobs against the fake print service and a painter that
// marks what it was asked to draw: which document each destination gets, the job
// options that go with it, the backs turned, every job drawn (both passes, duplex,
// the test sheet), the sheets counted in the job window and Esc while drawing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "print/fake_print_service.h"
#include "print/flow_windows.h"
#include "print/print_flow.h"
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
using testing_support::ScopedEnv;
using testing_support::ScratchDir;
using testing_support::write_file;

// Draws a document of text: a head line that says how it was asked, then the pages
// as they came, each 66-line page a sheet.
class MarkingPainter : public SheetPainter {
 public:
  bool paint(int fd, const SheetSpec& look, const std::function<bool(std::string_view)>& write,
             const std::function<bool(int64_t)>& before_sheet, std::string* error) const override {
    std::string text;
    char block[4096];
    for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;) text.append(block, static_cast<size_t>(got));
    looks.push_back(look);
    if (!write(head(look))) return false;
    size_t at = 0;
    for (int64_t sheet = 0; at < text.size(); ++sheet) {
      if (on_sheet) on_sheet(sheet);
      if (!before_sheet(sheet)) {
        if (error != nullptr) *error = "given up";
        return false;
      }
      size_t end = at;
      for (int line = 0; line < 66 && end < text.size(); ++line) {
        const size_t feed = text.find('\n', end);
        end = feed == std::string::npos ? text.size() : feed + 1;  // a last line without one
      }
      if (!write(std::string_view(text).substr(at, end - at))) return false;
      at = end;
    }
    return true;
  }
  std::optional<Media> paper(const std::string& name) const override {
    if (name == "a5") return Media{"iso_a5_148x210mm", "a5", 419.53, 595.28};
    return std::nullopt;
  }
  static std::string head(const SheetSpec& look) {
    const char* kinds[] = {"text", "pdf", "pwg", "urf"};
    return std::string("[") + kinds[static_cast<int>(look.kind)] + " " + std::to_string(look.resolution) + " " +
           look.paper.name + (look.turned ? " turned" : "") + "]\n";
  }
  mutable std::vector<SheetSpec> looks;
  std::function<void(int64_t)> on_sheet;  // before each sheet is asked for
};

struct Answer {
  std::string text;
  uint16_t key;
};

constexpr const char* ready_text = "Ready to print";
constexpr const char* turn_text = "Any key prints the backs, Esc stops.";

class DrawnJobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Media a4{"iso_a4_210x297mm", "A4", 595.28, 841.89};
    DocumentOffer pdf;
    pdf.formats = {"application/pdf", "text/plain"};
    pdf.left_margin = pdf.right_margin = 635;  // a quarter of an inch
    pdf.top_margin = pdf.bottom_margin = 1270;
    service.add("office", a4).offer = pdf;
    DocumentOffer pwg;
    pwg.formats = {"image/pwg-raster"};
    pwg.pwg_resolutions = {600, 300};
    service.add("laser", a4).offer = pwg;
    auto& raw = service.add("plain");
    raw.state.raw = true;
    raw.offer.formats = {"application/octet-stream", "application/pdf"};
    write_file(dir.file("R.1ST"), page(1, 12) + page(3, 12));
    write_file(dir.file("R.2ND"), page(2));
  }

  PrintRequest request(const std::string& printer) const {
    PrintRequest r;
    r.odd_file = dir.file("R.1ST");
    r.even_file = dir.file("R.2ND");
    r.title = "report.txt";
    r.pitch = 12;
    r.destination = printer;
    r.settings_file = dir.file("config/pagetwin/printers");
    r.paper_path = PaperPath{Tray::down, Output::up, Turn::turned};  // the printer turns the backs
    r.painter = &painter;
    return r;
  }

  PrintEnd run(const PrintRequest& r, std::vector<Answer> answers) {
    ScreenContext s(machine);
    s.kit.wn_init();
    size_t next = 0;
    bool turn_over_shown = false;
    testing_support::EverySheetRight all_right;
    machine.on_wait = [&](ScriptedMachine& m) {
      all_right(m);
      // The window after the backs, where the finished stack is to be turned over.
      if (shows(m, "turn it over like") && !turn_over_shown) m.press(key::space, m.now());
      turn_over_shown = shows(m, "turn it over like");
      if (next < answers.size() && shows(m, answers[next].text)) m.press(answers[next++].key, m.now());
    };
    const PrintEnd end = print_page_files(s, service, r);
    EXPECT_EQ(next, answers.size()) << "not every answer was asked for";
    EXPECT_EQ(s.kit.open_windows(), 0u);
    return end;
  }
  static bool shows(ScriptedMachine& m, const std::string& text) {
    for (const std::string& row : screen_text(m.video()))
      if (row.find(text) != std::string::npos) return true;
    return false;
  }

  ScratchDir dir;
  ScopedEnv home{"HOME", dir.file("home")};
  ScopedEnv config{"XDG_CONFIG_HOME", dir.file("home/.config")};
  FakePrintService service;
  MarkingPainter painter;
  ScriptedMachine machine;
};

TEST_F(DrawnJobsTest, EachDestinationGetsItsDocumentWithItsOptions) {
  const std::string p1 = page(1, 12), p2 = page(2), p3 = page(3, 12), b = blank_page();
  struct Case {
    const char* printer;
    SendChoice send;
    std::string fronts, backs;  // what the jobs carry
    const char* format;         // their document-format option ("none": text)
  };
  const Case cases[] = {
      {"office", SendChoice::automatic, "[pdf 0 iso_a4_210x297mm]\n" + p3 + p1,
       "[pdf 0 iso_a4_210x297mm turned]\n" + p2 + b, "application/pdf"},
      {"laser", SendChoice::automatic, "[pwg 300 iso_a4_210x297mm]\n" + p3 + p1,
       "[pwg 300 iso_a4_210x297mm turned]\n" + p2 + b, "image/pwg-raster"},
      {"plain", SendChoice::automatic, p3 + p1, p2 + b, "none"},
      {"office", SendChoice::text, p3 + p1, p2 + b, "none"},
      // A raw queue made to take drawn sheets: Letter, as a queue that names no paper,
      // and the backs turned in the drawing, where the queue could not turn them.
      {"plain", SendChoice::pdf, "[pdf 0 na_letter_8.5x11in]\n" + p3 + p1,
       "[pdf 0 na_letter_8.5x11in turned]\n" + p2 + b, "application/pdf"},
  };
  size_t before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.printer) + " " + std::to_string(static_cast<int>(c.send)));
    PrintRequest r = request(c.printer);
    r.send = c.send;
    run(r, {{ready_text, key::enter}, {turn_text, key::space}});
    ASSERT_EQ(service.jobs().size(), before + 2);
    const FakePrintService::Job& fronts = service.jobs()[before];
    const FakePrintService::Job& backs = service.jobs()[before + 1];
    before += 2;
    EXPECT_TRUE(fronts.bytes == c.fronts) << fronts.bytes.substr(0, 80);
    EXPECT_TRUE(backs.bytes == c.backs) << backs.bytes.substr(0, 80);
    for (const FakePrintService::Job* job : {&fronts, &backs}) {
      EXPECT_EQ(job->option("document-format"), c.format);
      EXPECT_EQ(job->state, JobState::completed);
      if (std::string(c.format) == "none") {
        EXPECT_EQ(job->option("cpi"), "12");
        EXPECT_EQ(job->option("print-scaling"), "none");
        continue;
      }
      // Drawn: nothing the text filter reads, nothing scaled, the printer not asked to turn.
      for (const char* name :
           {"cpi", "lpi", "page-top", "page-bottom", "page-left", "page-right", "orientation-requested"})
        EXPECT_EQ(job->option(name), "none") << name;
      EXPECT_EQ(job->option("print-scaling"), "none");
      EXPECT_NE(job->option("media"), "none");
    }
    if (std::string(c.format) == "none" && std::string(c.printer) != "plain") {
      EXPECT_EQ(backs.option("orientation-requested"), "6");
    }
  }
  // The printer's margins reach the drawing; a quarter of an inch where it says none.
  ASSERT_FALSE(painter.looks.empty());
  EXPECT_NEAR(painter.looks[0].left, 18, 0.01);
  EXPECT_NEAR(painter.looks[0].top, 36, 0.01);
  EXPECT_EQ(painter.looks[0].pitch, 12);
  EXPECT_NEAR(painter.looks.back().left, 18, 0.01);
}

// Formfeed pages of 40 lines but one: drawn sheets fit a long page on its sheet at
// a closer line pitch up to twice a sheet's 66 lines, where the text filter's lines
// would stand closer than 8 an inch; past that, and on a raw queue past 66, nothing
// is printed.
TEST_F(DrawnJobsTest, ALongFormfeedPageIsRefusedOnlyWhereItsSheetCannotHoldIt) {
  struct Case {
    const char* printer;
    int long_page;
    const char* refusal;  // empty: printed
  };
  const Case cases[] = {
      {"office", 120, ""},
      {"office", 132, ""},
      {"office", 133, "Its longest page has 133 lines, a drawn sheet 132."},
      {"plain", 67, "Its longest page has 67 lines, a sheet 66."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.printer) + ", " + std::to_string(c.long_page));
    std::string odd, even;
    for (int p = 1; p <= 4; ++p) {
      const int lines = p == 3 ? c.long_page : 40;
      std::string text;
      for (int line = 1; line <= lines; ++line)
        text += "page " + std::to_string(p) + " line " + std::to_string(line) + (line < lines ? "\r\n" : "\f");
      (p % 2 == 1 ? odd : even) += text;
    }
    write_file(dir.file("R.1ST"), odd);
    write_file(dir.file("R.2ND"), even);
    PrintRequest r = request(c.printer);
    r.page_breaks = PageBreaks::formfeeds;
    const size_t before = service.jobs().size();
    if (*c.refusal != '\0') {
      EXPECT_EQ(run(r, {{c.refusal, key::space}}), PrintEnd::failed);
      EXPECT_EQ(service.jobs().size(), before);
      continue;
    }
    EXPECT_EQ(run(r, {{ready_text, key::enter}, {turn_text, key::space}}), PrintEnd::done);
    ASSERT_EQ(service.jobs().size(), before + 2);
    for (size_t j = before; j < before + 2; ++j) {
      EXPECT_EQ(service.jobs()[j].option("document-format"), "application/pdf");
      EXPECT_EQ(service.jobs()[j].option("lpi"), "none") << "the drawing sets the lines closer, not the filter";
    }
    EXPECT_NE(service.jobs()[before].bytes.find("page 3 line " + std::to_string(c.long_page) + "\f"),
              std::string::npos);
  }
}

TEST_F(DrawnJobsTest, PaperAskedForReachesTheDrawingAndTheText) {
  PrintRequest r = request("laser");
  r.paper = "a5";
  r.formfeeds = true;  // A5 is shorter than a 66-line page at 6 lines an inch
  run(r, {{ready_text, key::enter}, {turn_text, key::space}});
  ASSERT_EQ(service.jobs().size(), 2u);
  EXPECT_EQ(service.jobs()[0].option("media"), "iso_a5_148x210mm");
  EXPECT_EQ(service.jobs()[0].bytes.rfind("[pwg 300 iso_a5_148x210mm]\n", 0), 0u);
  r.send = SendChoice::text;
  run(r, {{ready_text, key::enter}, {turn_text, key::space}});
  ASSERT_EQ(service.jobs().size(), 4u);
  EXPECT_EQ(service.jobs()[2].option("media"), "iso_a5_148x210mm");
  EXPECT_EQ(service.jobs()[2].option("document-format"), "none");
}

TEST_F(DrawnJobsTest, DuplexAndTheTestSheetAreDrawnToo) {
  service.printer("office")->duplex = true;
  PrintRequest r = request("office");
  r.paper_path.reset();
  r.duplex = true;
  run(r, {{ready_text, key::enter}});
  ASSERT_EQ(service.jobs().size(), 1u);
  EXPECT_EQ(service.jobs()[0].option("sides"), "two-sided-long-edge");
  ASSERT_EQ(painter.looks.size(), 1u);
  EXPECT_TRUE(painter.looks[0].two_sided);
  EXPECT_TRUE(service.jobs()[0].bytes == "[pdf 0 iso_a4_210x297mm]\n" + page(1, 12) + page(2) + page(3, 12));

  r = request("laser");
  r.paper_path.reset();
  run(r, {{"Pagetwin does not know yet", key::up},
          {"", key::enter},
          {"Put one sheet alone into the paper tray", key::space},
          {"Where is the 1 on the sheet", key::down},
          {"", key::enter},
          {"How did the sheet land", key::down},
          {"", key::enter},
          {"Now put the sheet back", key::space},
          {"How is the 2?", key::down},
          {"", key::enter},
          {ready_text, key::esc}});
  ASSERT_EQ(service.jobs().size(), 3u);
  EXPECT_TRUE(service.jobs()[1].bytes == "[pwg 300 iso_a4_210x297mm]\n" + test_sheet_text(1));
  EXPECT_TRUE(service.jobs()[2].bytes == "[pwg 300 iso_a4_210x297mm]\n" + test_sheet_text(2));
  EXPECT_EQ(service.jobs()[1].option("document-format"), "image/pwg-raster");
  EXPECT_FALSE(painter.looks.back().two_sided);
}

// The job window counts the sheets as they are drawn; Esc among them gives the job
// up, and it is taken back.
TEST_F(DrawnJobsTest, TheSheetsAreCountedAndEscStopsTheDrawing) {
  std::string long_odd;
  for (int n = 1; n <= 9; n += 2) long_odd += page(n, 12);
  write_file(dir.file("R.1ST"), long_odd);
  PrintRequest r = request("office");
  std::vector<std::string> shown;  // the job window's state row before each sheet
  painter.on_sheet = [&](int64_t sheet) {
    for (const std::string& row : screen_text(machine.video()))
      if (row.find("sending page") != std::string::npos) shown.push_back(row.substr(row.find("sending page"), 19));
    if (sheet == 2) machine.press(key::esc, machine.now());
  };
  EXPECT_EQ(run(r, {{ready_text, key::enter}, {cancelled_reason.data(), key::space}}), PrintEnd::failed);
  EXPECT_EQ(shown, (std::vector<std::string>{"sending page 1 of 5", "sending page 2 of 5"}));
  ASSERT_EQ(service.jobs().size(), 1u);
  EXPECT_EQ(service.jobs()[0].state, JobState::cancelled);
  // Sheets stopped short: the job got fewer than its five pages.
  EXPECT_LT(std::count(service.jobs()[0].bytes.begin(), service.jobs()[0].bytes.end(), '\n'), 5 * 66);
}

}  // namespace
}  // namespace pagetwin
