// Several files in one full-screen run: which operands are files, each input's
// windows in turn between one banner and one closing box, the lines that name the
// page files once the screen is given back, and with --print one stack of them all.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "print/fake_print_service.h"
#include "print/print_test_support.h"
#include "run/exit_status.h"
#include "run/options.h"
#include "run/run.h"
#include "test_support.h"

namespace pagetwin {
namespace {

namespace fs = std::filesystem;

}  // namespace

void PrintTo(const ClosingLine& line, std::ostream* out) { *out << (line.error ? "error: " : "") << line.text; }

namespace {

using testing_support::AnsweringMachine;
using testing_support::FakePrintService;
using testing_support::in_directory;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::ScreenRecorder;
using testing_support::write_file;

// `pages` pages that formfeeds divide, each line naming its page.
std::string text_of_pages(const std::string& name, int pages) {
  std::string text;
  for (int p = 1; p <= pages; ++p) {
    for (int line = 1; line <= 20; ++line)
      text += name + " page " + std::to_string(p) + " line " + std::to_string(line) + "\n";
    if (p < pages) text += "\f";
  }
  return text;
}

TEST(ScreenOperands, LaterOperandsThatNameFilesAreInputs) {
  ScratchDir dir;
  write_file(dir.file("a.txt"), "a\n");
  write_file(dir.file("b.txt"), "b\n");
  write_file(dir.file("C.1ST"), "c\n");  // page files left by an earlier run of c.txt
  struct Case {
    std::vector<std::string> operands;
    bool reprint;
    std::vector<std::string> files;
    bool repaint;
    std::string error;  // empty: sorted
  };
  const Case cases[] = {
      {{"a.txt"}, false, {"a.txt"}, false, ""},
      {{"nosuch.txt"}, false, {"nosuch.txt"}, false, ""},  // the first is an input whatever it names
      {{"a.txt", "bios"}, false, {"a.txt"}, true, ""},
      {{"a.txt", "b.txt"}, false, {"a.txt", "b.txt"}, false, ""},
      {{"a.txt", "b.txt", "a.txt"}, false, {"a.txt", "b.txt", "a.txt"}, false, ""},
      {{"a.txt", "bios", "b.txt"}, false, {"a.txt", "b.txt"}, true, ""},
      {{"a.txt", "-"}, false, {"a.txt", "-"}, false, ""},
      {{"a.txt", "b.txt", "bios"}, false, {}, false, "bios: no such file"},
      {{"a.txt", "bios", "more"}, false, {}, false, "more: no such file"},
      {{"-", "b.txt", "/dev/stdin"}, false, {}, false, "standard input (-) can be read only once"},
      // --reprint reads the page files: a FILE whose page files are there counts.
      {{"a.txt", "c.txt"}, true, {"a.txt", "c.txt"}, false, ""},
      {{"a.txt", "c.txt"}, false, {"a.txt"}, true, ""},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& word : c.operands) trace += word + " ";
    SCOPED_TRACE(trace + (c.reprint ? "(--reprint)" : ""));
    ScreenOperands sorted;
    std::string error;
    bool ok = false;
    in_directory(dir.path(), [&] { ok = screen_operands(c.operands, c.reprint, "", &sorted, &error); });
    EXPECT_EQ(ok, c.error.empty());
    if (!c.error.empty()) {
      EXPECT_EQ(error.substr(0, c.error.size()), c.error);
      continue;
    }
    EXPECT_EQ(sorted.files, c.files);
    EXPECT_EQ(sorted.repaint, c.repaint);
  }
}

// A whole run on the answering machine; its screens, closing lines and status.
struct SeveralRun {
  int status = -1;
  std::vector<std::vector<std::string>> prompts;
  std::vector<ClosingLine> lines;
  int banners = 0, closing_boxes = 0;
};

SeveralRun run_several(const fs::path& dir, const std::vector<std::string>& args, ProgramConfig config = {}) {
  AnsweringMachine machine;
  ScreenRecorder recorder(machine);
  SeveralRun run;
  config.closing_lines = &run.lines;
  in_directory(dir, [&] { run.status = run_program(machine, args, config); });
  run.prompts = machine.prompts;
  // Each time a window comes up, not each frame that shows it.
  bool banner = false, closing = false;
  for (const ScreenRecorder::Frame& f : recorder.frames) {
    const std::vector<std::string> rows = f.text();
    const auto shows = [&](const char* text) {
      return std::any_of(rows.begin(), rows.end(),
                         [&](const std::string& row) { return row.find(text) != std::string::npos; });
    };
    const bool b = shows("P A G E T W I N");
    const bool c = shows("PAGETWIN");
    run.banners += b && !banner;
    run.closing_boxes += c && !closing;
    banner = b;
    closing = c;
  }
  return run;
}

int prompts_showing(const SeveralRun& run, const std::string& text) {
  return static_cast<int>(std::count_if(run.prompts.begin(), run.prompts.end(), [&](const auto& rows) {
    return std::any_of(rows.begin(), rows.end(),
                       [&](const std::string& row) { return row.find(text) != std::string::npos; });
  }));
}

// Three files, one of an odd page count: each is split as a run of its own would split it, each gets its verdict and
// its advice, and the run has one banner and one closing box.
TEST(SeveralFiles, EachFileInTurnBetweenOneBannerAndOneClosingBox) {
  ScratchDir dir, alone;
  const std::vector<std::pair<std::string, int>> inputs = {{"one.txt", 3}, {"two.txt", 2}, {"three.txt", 1}};
  for (const auto& [name, pages] : inputs) {
    write_file(dir.file(name), text_of_pages(name, pages));
    write_file(alone.file(name), text_of_pages(name, pages));
  }
  const SeveralRun run = run_several(dir.path(), {"one.txt", "two.txt", "three.txt"});
  EXPECT_EQ(run.status, exit_code(ExitStatus::screen_run_ended));
  EXPECT_EQ(run.banners, 1);
  EXPECT_EQ(run.closing_boxes, 1);
  EXPECT_EQ(prompts_showing(run, "The file appears to"), 3) << "a verdict each";
  EXPECT_EQ(prompts_showing(run, "The maximum line length found in the sample"), 3) << "advice each";
  for (const auto& [name, pages] : inputs) {
    const std::string base = fs::path(name).stem().string();
    std::string upper = base;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    EXPECT_EQ(run_several(alone.path(), {name}).status, exit_code(ExitStatus::screen_run_ended));
    for (const char* ext : {".1ST", ".2ND"})
      EXPECT_EQ(read_file(dir.file(upper + ext)), read_file(alone.file(upper + ext))) << upper << ext;
  }
  const std::vector<ClosingLine> lines = {
      {false, "ONE.1ST: 2 odd pages of this run (2 in the file)"},
      {false, "ONE.2ND: 1 even page of this run (1 in the file)"},
      {false, "TWO.1ST: 1 odd page of this run (1 in the file)"},
      {false, "TWO.2ND: 1 even page of this run (1 in the file)"},
      {false, "THREE.1ST: 1 odd page of this run (1 in the file)"},
      {false, "THREE.2ND: 0 even pages of this run (0 in the file)"},
  };
  EXPECT_EQ(run.lines, lines);
}

// The closing lines: a page file appended to, one behind a blank page, one outside
// the current directory named in full, and the one line of an input that got none.
TEST(SeveralFiles, TheClosingLinesNameThePageFilesOrWhyThereAreNone) {
  ScratchDir dir;
  fs::create_directories(dir.path() / "out");
  write_file(dir.file("report.txt"), text_of_pages("report", 3));
  write_file(dir.file("empty.txt"), "");
  write_file(dir.file("odd.txt"), text_of_pages("odd", 1));
  SeveralRun first = run_several(dir.path(), {"report.txt", "odd.txt"});
  ASSERT_EQ(first.lines.size(), 4u);
  fs::create_directories(dir.path() / "folder.txt");
  const SeveralRun again = run_several(dir.path(), {"report.txt", "empty.txt", "folder.txt", "odd.txt"});
  const std::string cannot_open = "folder.txt: cannot be opened: Is a directory";
  const std::vector<ClosingLine> lines = {
      {false, "REPORT.1ST: 2 odd pages of this run, appended (4 in the file)"},
      {false, "REPORT.2ND: 1 even page of this run, appended after a blank page that keeps the pairs (3 in the file)"},
      {true, "empty.txt: the file holds no text; no page files were written"},
      {true, cannot_open},
      {false, "ODD.1ST: 1 odd page of this run, appended (2 in the file)"},
      {false, "ODD.2ND: 0 even pages of this run, appended after a blank page that keeps the pairs (1 in the file)"},
  };
  EXPECT_EQ(again.lines, lines);
  EXPECT_EQ(again.status, exit_code(ExitStatus::screen_run_ended));

  // A mistyped first name: its one line, and the run goes on to the next.
  const SeveralRun mistyped = run_several(dir.path(), {"nosuch.txt", "empty.txt"});
  EXPECT_EQ(mistyped.lines,
            (std::vector<ClosingLine>{{true, "nosuch.txt: cannot be opened: No such file or directory"},
                                      {true, "empty.txt: the file holds no text; no page files were written"}}));

  ProgramConfig elsewhere;
  elsewhere.page_files.output_dir = "out";
  elsewhere.page_files.replace = true;
  const SeveralRun out = run_several(dir.path(), {"report.txt"}, elsewhere);
  const std::string full = fs::weakly_canonical(dir.path() / "out").string();
  EXPECT_EQ(out.lines,
            (std::vector<ClosingLine>{{false, full + "/REPORT.1ST: 2 odd pages of this run (2 in the file)"},
                                      {false, full + "/REPORT.2ND: 1 even page of this run (1 in the file)"}}));
}

// A pair of page files takes one input's pages per run, as in batch mode: a file
// named twice, or under another name, is told and left out.
TEST(SeveralFiles, APairOfPageFilesTakesOneInputPerRun) {
  ScratchDir dir, alone;
  write_file(dir.file("one.txt"), text_of_pages("one.txt", 3));
  write_file(alone.file("one.txt"), text_of_pages("one.txt", 3));
  write_file(dir.file("two.txt"), text_of_pages("two.txt", 2));
  const SeveralRun run = run_several(dir.path(), {"one.txt", "./one.txt", "two.txt"});
  EXPECT_EQ(run.status, exit_code(ExitStatus::screen_run_ended));
  EXPECT_EQ(prompts_showing(run, "These page files already took a file of this run:"), 1);
  EXPECT_EQ(prompts_showing(run, "holds the pages of one.txt"), 1);
  const std::vector<ClosingLine> lines = {
      {false, "ONE.1ST: 2 odd pages of this run (2 in the file)"},
      {false, "ONE.2ND: 1 even page of this run (1 in the file)"},
      {true,
       "./one.txt: its page file ./ONE.1ST (ONE.1ST) holds the pages of one.txt, written in this run; nothing was "
       "written"},
      {false, "TWO.1ST: 1 odd page of this run (1 in the file)"},
      {false, "TWO.2ND: 1 even page of this run (1 in the file)"},
  };
  EXPECT_EQ(run.lines, lines);
  run_several(alone.path(), {"one.txt"});
  for (const char* name : {"ONE.1ST", "ONE.2ND"}) EXPECT_EQ(read_file(dir.file(name)), read_file(alone.file(name)));
}

const Media a4{"iso_a4_210x297mm", "A4", 595.28, 841.89};

// The pages a job of formfeed pages holds, by the name and page their first line
// gives ("one.txt page 3"); "-" for a blank page.
std::vector<std::string> pages_of_job(const std::string& bytes) {
  std::vector<std::string> pages;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\f', at);
    end = end == std::string::npos ? bytes.size() : end + 1;
    const std::string page = bytes.substr(at, end - at);
    const size_t words = page.find_first_not_of(" \r\n\f");
    const size_t line_at = page.find(" line ");
    pages.push_back(words == std::string::npos ? "-" : page.substr(words, line_at - words));
    at = end;
  }
  return pages;
}

// With --print, the pages of every input go in one stack after the last input: the
// printer is looked for once, before anything is written, and an odd count's last
// sheet gets a blank back. --reprint prints the same stack again from the page files.
TEST(SeveralFiles, WithPrintAllTheirPagesGoInOneStack) {
  ScratchDir dir;
  write_file(dir.file("one.txt"), text_of_pages("one.txt", 3));
  write_file(dir.file("two.txt"), text_of_pages("two.txt", 2));
  write_file(dir.file("three.txt"), text_of_pages("three.txt", 1));
  FakePrintService service;
  service.add("office", a4);
  testing_support::ScopedEnv home{"HOME", dir.file("home")};
  testing_support::ScopedEnv xdg{"XDG_CONFIG_HOME", dir.file("home/.config")};
  ProgramConfig config;
  config.print.print = true;
  config.print.destination = "office";
  config.print.paper_path = parse_paper_path("tray-up,output-down");  // fronts in order, backs reversed
  config.print_service = &service;
  config.printer_settings = dir.file("printers");
  const SeveralRun run = run_several(dir.path(), {"one.txt", "two.txt", "three.txt"}, config);
  EXPECT_EQ(run.status, exit_code(ExitStatus::screen_run_ended));
  EXPECT_EQ(prompts_showing(run, "Ready to print"), 1);
  EXPECT_EQ(prompts_showing(run, "4 sheets in all."), 1) << "the turning window counts every input's sheets";
  EXPECT_EQ(prompts_showing(run, "2 sheets get a blank back"), 1);
  ASSERT_EQ(service.jobs().size(), 2u);
  const std::vector<std::string> fronts = {"one.txt page 1", "one.txt page 3", "two.txt page 1", "three.txt page 1"};
  const std::vector<std::string> backs = {"-", "two.txt page 2", "-", "one.txt page 2"};
  EXPECT_EQ(pages_of_job(service.jobs()[0].bytes), fronts);
  EXPECT_EQ(pages_of_job(service.jobs()[1].bytes), backs);

  // Again from the page files alone: the same two jobs.
  ProgramConfig reprint = config;
  reprint.print.reprint = true;
  const SeveralRun again = run_several(dir.path(), {"one.txt", "two.txt", "three.txt"}, reprint);
  EXPECT_EQ(again.status, exit_code(ExitStatus::screen_run_ended));
  ASSERT_EQ(service.jobs().size(), 4u);
  EXPECT_EQ(pages_of_job(service.jobs()[2].bytes), fronts);
  EXPECT_EQ(pages_of_job(service.jobs()[3].bytes), backs);
  EXPECT_TRUE(again.lines.empty()) << "nothing was written";

  // No printer: told once, before the first input, and nothing is written.
  ScratchDir none;
  write_file(none.file("one.txt"), "one\n");
  write_file(none.file("two.txt"), "two\n");
  config.print.destination = "nowhere";
  const SeveralRun missing = run_several(none.path(), {"one.txt", "two.txt"}, config);
  ASSERT_EQ(missing.prompts.size(), 1u) << "the message alone";
  EXPECT_EQ(prompts_showing(missing, "No page files were written, and nothing was printed."), 1);
  EXPECT_EQ(prompts_showing(missing, ".1ST"), 0) << "a page file that was never made is named";
  EXPECT_FALSE(fs::exists(none.file("ONE.1ST")));
  EXPECT_FALSE(fs::exists(none.file("TWO.1ST")));
  // The first input that opens asks for the printer, though an earlier one did not open.
  const SeveralRun after_a_mistype = run_several(none.path(), {"nosuch.txt", "one.txt", "two.txt"}, config);
  EXPECT_EQ(prompts_showing(after_a_mistype, "The print server knows no printer of this name:"), 1);
  EXPECT_FALSE(fs::exists(none.file("ONE.1ST")));
  EXPECT_FALSE(fs::exists(none.file("TWO.1ST")));
}

// --reprint of the page files in `dir` to the service's "office", a printer that
// prints the upper side and lays its sheets face down.
ProgramConfig reprint_config(const ScratchDir& dir, FakePrintService& service) {
  ProgramConfig config;
  config.print.reprint = true;
  config.print.destination = "office";
  config.print.paper_path = parse_paper_path("tray-up,output-down");
  config.print_service = &service;
  config.printer_settings = dir.file("printers");
  return config;
}

// --reprint refuses the page files that a split would refuse, with the split's own
// window and line, before the printer is asked for or anything is printed: a file
// cut inside a line, and a pair that does not pair. A later pair's fault stops the
// whole stack.
TEST(SeveralFiles, ReprintRefusesPageFilesThatTheSplitWouldRefuse) {
  const std::string page = std::string(65, '\n') + "end of page\n";
  struct Case {
    const char* name;
    std::string odd, even;
    const char* window_line;  // the split's window
    std::string line;         // the split's line for the terminal
  };
  const Case cases[] = {
      {"cut inside a line", page + "half a li", page, "A page file was cut short, or ends inside a page:",
       "REPORT.1ST: the page file was cut short, or ends inside a page: it ends in the middle of a line; nothing "
       "was written for report.txt (--replace starts it afresh)"},
      {"odd two pages ahead", page + page + page, page, "The page files do not pair:",
       "REPORT.1ST: the page files do not pair: it holds 3 pages, the even page file 1; nothing was written for "
       "report.txt (--replace starts them afresh)"},
      {"even ahead", page, page + page, "The page files do not pair:",
       "REPORT.1ST: the page files do not pair: it holds 1 page, the even page file 2; nothing was written for "
       "report.txt (--replace starts them afresh)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool later : {false, true}) {
      SCOPED_TRACE(later ? "the second of two" : "alone");
      ScratchDir dir;
      write_file(dir.file("REPORT.1ST"), c.odd);
      write_file(dir.file("REPORT.2ND"), c.even);
      write_file(dir.file("FIRST.1ST"), page);  // a pair that pairs
      write_file(dir.file("FIRST.2ND"), page);
      FakePrintService service;
      service.add("office", a4);
      const ProgramConfig config = reprint_config(dir, service);
      const std::vector<std::string> args =
          later ? std::vector<std::string>{"first.txt", "report.txt"} : std::vector<std::string>{"report.txt"};
      const SeveralRun run = run_several(dir.path(), args, config);
      EXPECT_EQ(run.status, exit_code(ExitStatus::screen_run_ended));
      EXPECT_EQ(prompts_showing(run, c.window_line), 1);
      EXPECT_EQ(prompts_showing(run, "REPORT.1ST"), 1) << "the window names the page file";
      EXPECT_EQ(prompts_showing(run, "Ready to print"), 0) << "nothing is asked";
      EXPECT_TRUE(service.jobs().empty());
      EXPECT_EQ(run.lines, (std::vector<ClosingLine>{{true, c.line}}));
      EXPECT_EQ(read_file(dir.file("REPORT.1ST")), c.odd) << "the page files are left as they were";
      EXPECT_EQ(read_file(dir.file("REPORT.2ND")), c.even);
    }
  }

  // The same pair made whole is printed.
  ScratchDir dir;
  write_file(dir.file("REPORT.1ST"), page + page);
  write_file(dir.file("REPORT.2ND"), page);
  FakePrintService service;
  service.add("office", a4);
  const SeveralRun run = run_several(dir.path(), {"report.txt"}, reprint_config(dir, service));
  EXPECT_TRUE(run.lines.empty());
  EXPECT_EQ(service.jobs().size(), 2u);
}

}  // namespace
}  // namespace pagetwin
