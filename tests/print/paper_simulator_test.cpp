// The paper simulator as the arbiter of printing: every printer of the model, put
// through the whole print flow (its jobs on the fake service, its windows read by a
// user who does exactly what they say), must give whole stacks in reading order. The
// simulator itself is shown to fail the job orders and words of the old menu, and it
// takes the one-sheet test as a user would.
#include "print/paper_simulator.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "print/fake_print_service.h"
#include "print/print_flow.h"
#include "print/print_screens.h"
#include "print/print_test_support.h"
#include "print/printer_settings.h"
#include "screen/screen_context.h"
#include "scripted_machine.h"
#include "test_support.h"

namespace pagetwin {
namespace {

using testing_support::EverySheetRight;
using testing_support::FakePrintService;
using testing_support::page;
using testing_support::PaperSimulator;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;
using Sheet = PaperSimulator::Sheet;

// Far above the page numbers these tests print (at most 8), and unlike unprinted (0) and blank
// (-1), so a face holding a digit can't be taken for anything else.
constexpr int test_one = 1001, test_two = 1002;  // the test sheet's digits, as pages

// The pages a job's bytes hold, by the "page N" their lines start with; a page with
// none is blank.
std::vector<int> pages_of_job(const std::string& bytes, bool formfeeds) {
  std::vector<std::string> pages;
  if (formfeeds) {
    // Each formfeed closes a page, so a formfeed with nothing before it still counts as one and
    // takes a sheet.
    size_t start = 0;
    for (size_t ff; (ff = bytes.find('\f', start)) != std::string::npos; start = ff + 1)
      pages.push_back(bytes.substr(start, ff - start));
    // Only a tail with bytes in it is a page. Without the check, a job ending in a formfeed would
    // give one blank page too many and pull another sheet.
    if (start < bytes.size()) pages.push_back(bytes.substr(start));
  } else {
    size_t start = 0;
    while (start < bytes.size()) {
      size_t end = start;
      // A page is 66 line feeds. `end` steps past each one; when fewer are left, find gives npos,
      // the loop stops and the rest of the bytes becomes the last page.
      for (int line = 0; line < 66 && end != std::string::npos; ++line) {
        end = bytes.find('\n', end);
        if (end != std::string::npos) ++end;
      }
      if (end == std::string::npos) end = bytes.size();
      pages.push_back(bytes.substr(start, end - start));
      start = end;
    }
  }
  std::vector<int> numbers;
  for (const std::string& p : pages) {
    const size_t at = p.find("page ");
    numbers.push_back(at == std::string::npos ? PaperSimulator::blank : std::stoi(p.substr(at + 5)));
  }
  return numbers;
}

// What is wrong with a finished stack of `copies` copies of `pages` pages, from the
// top; empty when every sheet is right.
// With `first_sheet`, the print began at that sheet of the page files.
std::vector<std::string> stack_faults(const std::vector<Sheet>& stack, int pages, int copies, int first_sheet = 1) {
  std::vector<std::string> faults;
  const int sheets = (pages + 1) / 2 - (first_sheet - 1);
  if (static_cast<int>(stack.size()) != sheets * copies)
    faults.push_back(std::to_string(stack.size()) + " sheets instead of " + std::to_string(sheets * copies));
  for (size_t k = 0; k < stack.size(); ++k) {
    const Sheet& s = stack[k];
    const int i = static_cast<int>(k) % sheets + first_sheet;
    const std::string where = "sheet " + std::to_string(k + 1) + " (" + std::to_string(s.up().page) + "|" +
                              std::to_string(s.down().page) + "): ";
    if (s.up().page != 2 * i - 1) faults.push_back(where + "page " + std::to_string(2 * i - 1) + " not on top");
    if (2 * i <= pages && s.down().page != 2 * i)
      faults.push_back(where + "page " + std::to_string(2 * i) + " not behind");
    if (2 * i > pages && s.down().page > 0) faults.push_back(where + "a page where the back stays blank");
    if (s.down().page > 0 && s.down().top_at_head != s.up().top_at_head)
      faults.push_back(where + "the back upside down");
    if (s.up().top_at_head != stack.front().up().top_at_head) faults.push_back(where + "turned against sheet 1");
  }
  return faults;
}

// A text shown once, and what the user does then: the keys they press.
struct Step {
  std::string text;
  // Gets the screen as it stands, so a step can read what the window says, and may move the
  // simulator's paper before its keys are pressed.
  std::function<std::vector<uint16_t>(const VideoMemory&)> act;
};

// Looks at one row at a time, so a text that the window breaks over two rows is not found.
bool shows(const VideoMemory& video, const std::string& text) {
  for (const std::string& row : screen_text(video))
    if (row.find(text) != std::string::npos) return true;
  return false;
}

// The print flow on the fake service, the user taking the steps in their order.
struct SimulatedRun {
  // A raw queue ignores the request to turn a page, hence `!raw` for the simulator's `rotates`.
  // The callback set below holds `this`, so a run must stay where it was built and not be copied
  // or moved.
  explicit SimulatedRun(const PaperPath& printer, bool raw) : simulator(printer, !raw) {
    FakePrintService::Printer& office = service.add("office", Media{"iso_a4_210x297mm", "A4", 595.28, 841.89});
    office.state.raw = raw;
    // Every finished job is put on paper at once, page by page, so the sheets already lie in the
    // output when the next window asks about them. The digits of the one-sheet test are told by
    // the job's title, other pages by their text; orientation 6 turns the whole job.
    service.on_finish = [this](const FakePrintService::Job& job) {
      if (job.title.find("test sheet (1)") != std::string::npos) return simulator.print(test_one, false);
      if (job.title.find("test sheet (2)") != std::string::npos) return simulator.print(test_two, false);
      for (int p : pages_of_job(job.bytes, formfeeds)) simulator.print(p, job.option("orientation-requested") == "6");
    };
  }

  PrintEnd run(const PrintRequest& r, std::vector<Step> steps) {
    formfeeds = r.page_breaks == PageBreaks::formfeeds || r.formfeeds;
    ScriptedMachine machine;
    ScreenContext s(machine);
    s.kit.wn_init();
    size_t next = 0;
    EverySheetRight all_right;  // "every sheet came out right", unless the steps answer
    machine.on_wait = [&](ScriptedMachine& m) {
      if (!answers_the_question) all_right(m);
      if (next < steps.size() && shows(m.video(), steps[next].text)) {
        for (uint16_t k : steps[next].act(m.video())) m.press(k, m.now());
        ++next;
      }
    };
    const PrintEnd end = print_page_files(s, service, r);
    EXPECT_EQ(next, steps.size()) << "the user was not asked for everything: " << steps[next].text;
    return end;
  }

  FakePrintService service;
  PaperSimulator simulator;
  bool formfeeds = false;
  bool answers_the_question = false;  // the steps answer the question after the backs
};

// The page files of `pages` pages in a layout: 66-line pages (1), the same with a
// number line (2), or short pages that each end with a formfeed (3).
void write_page_files(const ScratchDir& dir, int pages, int layout) {
  std::string odd, even;
  for (int p = 1; p <= pages; ++p) {
    std::string text = layout == 3 ? "page " + std::to_string(p) + " of a formfeed page\r\nits end\r\n\f"
                                   : page(p, p % 2 == 1 ? 12 : 0);
    // Four characters replace four, so the page keeps its length. Only the last "page" goes;
    // pages_of_job reads the number behind the first.
    if (layout == 2) text.replace(text.rfind("page"), 4, "  - ");  // the number line at the foot
    (p % 2 == 1 ? odd : even) += text;
  }
  write_file(dir.file("R.1ST"), odd);
  // With one page this file is written empty, which also clears the backs of the combination
  // before it in the same directory.
  write_file(dir.file("R.2ND"), even);
}

// The request that prints the page files write_page_files() made, to "office".
PrintRequest report_request(const ScratchDir& dir, PageBreaks breaks = PageBreaks::lines) {
  PrintRequest r;
  r.odd_file = dir.file("R.1ST");
  r.even_file = dir.file("R.2ND");
  r.title = "report.txt";
  r.page_breaks = breaks;
  r.destination = "office";
  return r;
}

// All 2 x 2 x 2 combinations of tray, output and turn; the run count at the end of the next test
// relies on there being eight.
const PaperPath every_printer[] = {
    {Tray::down, Output::down, Turn::upright}, {Tray::down, Output::up, Turn::upright},
    {Tray::up, Output::down, Turn::upright},   {Tray::up, Output::up, Turn::upright},
    {Tray::down, Output::down, Turn::turned},  {Tray::down, Output::up, Turn::turned},
    {Tray::up, Output::down, Turn::turned},    {Tray::up, Output::up, Turn::turned},
};

// What a user does after the summary, as the windows say: the turning of the stack
// (over or as it is, tops or bottoms first) and, where the last window says so, the
// finished stack turned over. `finished` is set from the last window.
std::vector<Step> print_steps(PaperSimulator& paper, int pages, bool last_window, StackMove& finished) {
  std::vector<Step> steps{{"Ready to print", [](const VideoMemory&) { return std::vector<uint16_t>{key::enter}; }}};
  if (pages > 1)
    steps.push_back({"Any key prints the backs", [&paper](const VideoMemory& v) {
                       const bool over = shows(v, "turn it over like the page of a book");
                       const bool as_is = shows(v, "without turning it over");
                       EXPECT_NE(over, as_is) << "the window says one of the two";
                       const bool bottoms = shows(v, print_screens::bottoms_first);
                       EXPECT_NE(bottoms, shows(v, print_screens::tops_first)) << "which edge goes first";
                       paper.reload(over ? StackMove::turn_over : StackMove::as_it_is, !bottoms);
                       return std::vector<uint16_t>{key::space};
                     }});
  if (last_window)
    steps.push_back({"The pages are printed. Take the stack out and turn it over", [&finished](const VideoMemory&) {
                       finished = StackMove::turn_over;
                       return std::vector<uint16_t>{key::space};
                     }});
  return steps;
}

TEST(PaperSimulator, EveryPrinterGivesWholeStacksInReadingOrder) {
  ScratchDir dir;
  int runs = 0;
  for (const PaperPath& printer : every_printer)
    for (bool raw : {false, true})
      for (int layout : {1, 2, 3})
        for (int pages : {1, 2, 7, 8})
          for (int copies : {1, 3}) {
            SCOPED_TRACE(paper_path_text(printer) + (raw ? ", raw" : "") + ", layout " + std::to_string(layout) + ", " +
                         std::to_string(pages) + " pages, " + std::to_string(copies) + " copies");
            write_page_files(dir, pages, layout);
            SimulatedRun sim(printer, raw);
            PrintRequest r = report_request(dir, layout == 3 ? PageBreaks::formfeeds : PageBreaks::lines);
            r.copies = copies;
            r.paper_path = printer;
            StackMove finished = StackMove::as_it_is;
            const StackMove told = pages == 1 ? finished_one_sided(printer) : handling_for(printer, !raw).finished;
            EXPECT_EQ(sim.run(r, print_steps(sim.simulator, pages, told == StackMove::turn_over, finished)),
                      PrintEnd::done);
            const std::vector<Sheet> stack = sim.simulator.finish(finished);
            EXPECT_EQ(sim.simulator.faults(), std::vector<std::string>{});
            EXPECT_EQ(stack_faults(stack, pages, copies), std::vector<std::string>{});
            if (pages > 1) {
              EXPECT_EQ(sim.simulator.printed_left_in_tray(), 0);
              EXPECT_EQ(sim.simulator.fresh_taken_since_reload(), 0);
            }
            ++runs;
          }
  EXPECT_EQ(runs, 8 * 2 * 3 * 4 * 2);
}

// The first-use menu, read by a user who knows three things of their printer: which
// side of the tray's top sheet it prints, how a sheet lands, and whether a sheet put
// back tops first gets its back on its head. They take the one line that says all
// three, and then do what the windows say: every printer gives a whole stack, and
// the path kept is the printer's.
TEST(PaperSimulator, TheFirstUseMenuOffersEveryPrinter) {
  for (const PaperPath& printer : every_printer)
    for (bool raw : {false, true}) {
      SCOPED_TRACE(paper_path_text(printer) + (raw ? ", raw" : ""));
      ScratchDir dir;
      write_page_files(dir, 7, 1);
      SimulatedRun sim(printer, raw);
      PrintRequest r = report_request(dir);
      r.settings_file = dir.file("printers");
      const std::vector<std::string> knows{printer.tray == Tray::down ? "underside" : "upper side",
                                           printer.output == Output::down ? "face down" : "face up",
                                           printer.turn == Turn::upright ? "backs upright" : "backs upside down"};
      std::vector<Step> steps{{"Pagetwin does not know yet", [&](const VideoMemory& v) {
                                 // The lines that say a printer, from the top; the bar stands on the first.
                                 std::vector<std::string> lines;
                                 for (const std::string& row : screen_text(v))
                                   if (row.find("Prints the") != std::string::npos) lines.push_back(row);
                                 std::vector<uint16_t> keys;
                                 int matching = 0;
                                 for (size_t i = 0; i < lines.size(); ++i) {
                                   const bool says_it = std::all_of(knows.begin(), knows.end(), [&](const auto& k) {
                                     return lines[i].find(k) != std::string::npos;
                                   });
                                   if (!says_it) continue;
                                   ++matching;
                                   keys.assign(i, key::down);
                                   keys.push_back(key::enter);
                                 }
                                 EXPECT_EQ(matching, 1) << "one line says this printer";
                                 return keys;
                               }}};
      StackMove finished = StackMove::as_it_is;
      for (Step& step :
           print_steps(sim.simulator, 7, handling_for(printer, !raw).finished == StackMove::turn_over, finished))
        steps.push_back(std::move(step));
      EXPECT_EQ(sim.run(r, steps), PrintEnd::done);
      EXPECT_EQ(sim.simulator.faults(), std::vector<std::string>{});
      EXPECT_EQ(stack_faults(sim.simulator.finish(finished), 7, 1), std::vector<std::string>{});
      EXPECT_EQ(sim.simulator.printed_left_in_tray(), 0);
      EXPECT_EQ(read_printer_settings(r.settings_file).find("office"), printer);
    }
}

// The number after `word` in a row of the screen ("sheet 3"); 0 where none is.
int number_after(const VideoMemory& v, const std::string& word, int row_with = -1) {
  const std::vector<std::string> rows = screen_text(v);
  for (size_t r = 0; r < rows.size(); ++r) {
    if (row_with >= 0 && static_cast<int>(r) != row_with) continue;
    const size_t at = rows[r].find(word);
    if (at != std::string::npos) return std::atoi(rows[r].c_str() + at + word.size());
  }
  return 0;
}
int row_of(const VideoMemory& v, const std::string& text) {
  const std::vector<std::string> rows = screen_text(v);
  for (size_t r = 0; r < rows.size(); ++r)
    if (rows[r].find(text) != std::string::npos) return static_cast<int>(r);
  return -1;
}
std::vector<uint16_t> typed(int number) {
  std::vector<uint16_t> keys;
  for (char c : std::to_string(number)) keys.push_back(static_cast<uint16_t>(key::digit_1 + (c - '1')));
  keys.push_back(key::enter);
  return keys;
}

// The jam recovery, with one copy and two, from the first sheet and a later one, and
// after a reprint of sheets 2 on. A sheet comes out wrong, and so do the later ones of
// its copy; the user types what they see and then does only what each window says:
// the finished sheets out and blank paper in, the stack turned for the backs, the new
// sheets taken out as told and put where the last window says. The stack in the
// hand is then whole and in order, and no printed sheet was left in the tray.
TEST(PaperSimulator, TheJamRecoveryGivesAWholeStack) {
  struct Case {
    int copies;
    int wrong_copy;
    int wrong_sheet;  // as the page files number it: pages 2N-1 and 2N
    int first_sheet;  // --sheets=N-
  };
  const Case cases[] = {{1, 1, 1, 1}, {1, 1, 3, 1}, {1, 1, 4, 1}, {2, 1, 2, 1},
                        {2, 2, 1, 1}, {2, 2, 4, 1}, {1, 1, 3, 2}, {2, 2, 3, 2}};
  const int pages = 7;
  for (const PaperPath& printer : every_printer)
    for (const Case& c : cases) {
      SCOPED_TRACE(paper_path_text(printer) + ", " + std::to_string(c.copies) + " copies, sheet " +
                   std::to_string(c.wrong_sheet) + " of copy " + std::to_string(c.wrong_copy) + ", from sheet " +
                   std::to_string(c.first_sheet));
      ScratchDir dir;
      write_page_files(dir, pages, 1);
      SimulatedRun sim(printer, false);
      PaperSimulator& paper = sim.simulator;
      PrintRequest r = report_request(dir);
      r.copies = c.copies;
      r.paper_path = printer;
      r.sheets = SheetRange{c.first_sheet, 0};
      const int last_sheet = (pages + 1) / 2, per_copy = last_sheet - c.first_sheet + 1;
      std::vector<Sheet> aside;  // the finished stack in the hand, from the top
      bool taken = false;
      const auto take_out = [&](StackMove move) {
        if (!taken) aside = paper.finish(move);
        taken = true;
      };
      StackMove unused = StackMove::as_it_is;
      std::vector<Step> steps = print_steps(paper, pages, false, unused);
      steps.push_back({"page " + std::to_string(2 * c.first_sheet - 1) + " then lies on top", [&](const VideoMemory&) {
                         take_out(StackMove::turn_over);
                         return std::vector<uint16_t>{key::space};
                       }});
      if (handling_for(printer, true).finished != StackMove::turn_over) steps.pop_back();
      // The user finds the sheets that went wrong in the stack, where it lies.
      const auto spoil = [&] {
        std::vector<Sheet> stack = taken ? aside : std::vector<Sheet>(paper.output().rbegin(), paper.output().rend());
        for (int sheet = c.wrong_sheet; sheet <= last_sheet; ++sheet) {
          Sheet& s = stack.at(static_cast<size_t>((c.wrong_copy - 1) * per_copy + sheet - c.first_sheet));
          s.a.page = s.b.page = 9999;
        }
        if (taken)
          aside = stack;
        else
          paper.output().assign(stack.rbegin(), stack.rend());
      };
      const std::string range = "(" + std::to_string(c.first_sheet) + " to " + std::to_string(last_sheet) + "): ";
      if (c.copies > 1) {
        steps.push_back({"Copy that went wrong (1 to 2): ", [&](const VideoMemory&) {
                           spoil();
                           return typed(c.wrong_copy);
                         }});
        steps.push_back({"first sheet wrong " + range, [&](const VideoMemory&) { return typed(c.wrong_sheet); }});
      } else {
        steps.push_back({"First sheet that went wrong " + range, [&](const VideoMemory&) {
                           spoil();
                           return typed(c.wrong_sheet);
                         }});
      }
      steps.push_back({"First take the finished sheets out", [&](const VideoMemory& v) {
                         take_out(StackMove::as_it_is);
                         const int blanks = number_after(v, "Put ");
                         EXPECT_EQ(blanks, last_sheet - c.wrong_sheet + 1);
                         for (int i = 0; i < blanks; ++i) paper.tray().push_back(paper.fresh_sheet());
                         return std::vector<uint16_t>{key::space};
                       }});
      if (c.wrong_sheet * 2 <= pages)  // a sheet with a back: the stack goes back in
        steps.push_back(print_steps(paper, pages, false, unused)[1]);
      steps.push_back({"In the stack set aside", [&](const VideoMemory& v) {
                         const bool over = shows(v, "turn them over like the page of a book");
                         EXPECT_NE(over, shows(v, "Take them out as they lie"));
                         const std::vector<Sheet> fresh =
                             paper.finish(over ? StackMove::turn_over : StackMove::as_it_is);
                         EXPECT_EQ(fresh.empty() ? 0 : fresh.front().up().page,
                                   number_after(v, "page ", row_of(v, "then lies on top")))
                             << "the page said to lie on top";
                         // Throw away what the window names, and put the new sheets under
                         // the sheet it names, or on top.
                         const int names = row_of(v, "and put these in their place");
                         const int from = number_after(v, "sheet", names) != 0 ? number_after(v, "sheet", names)
                                                                               : number_after(v, "sheets ", names);
                         const int copy = c.copies > 1 ? number_after(v, "of copy ", names) : 1;
                         const size_t first = static_cast<size_t>((copy - 1) * per_copy + from - c.first_sheet);
                         const size_t count = static_cast<size_t>(last_sheet - from + 1);
                         if (first + count > aside.size()) {
                           ADD_FAILURE() << "the stack has no sheets " << from << " on of copy " << copy;
                           return std::vector<uint16_t>{key::space};
                         }
                         aside.erase(aside.begin() + static_cast<std::ptrdiff_t>(first),
                                     aside.begin() + static_cast<std::ptrdiff_t>(first + count));
                         size_t at = 0;
                         if (!shows(v, "on top of the stack.")) {
                           const int under = number_after(v, "under sheet ");
                           const int under_copy = c.copies > 1 ? number_after(v, "of copy ", names + 1) : 1;
                           at = static_cast<size_t>((under_copy - 1) * per_copy + under - c.first_sheet + 1);
                         }
                         if (at > aside.size()) {
                           ADD_FAILURE() << "no such sheet to put them under";
                           at = aside.size();
                         }
                         aside.insert(aside.begin() + static_cast<std::ptrdiff_t>(at), fresh.begin(), fresh.end());
                         return std::vector<uint16_t>{key::space};
                       }});
      steps.push_back({testing_support::every_sheet_right_text,
                       [](const VideoMemory&) { return std::vector<uint16_t>{key::enter}; }});
      sim.answers_the_question = true;
      EXPECT_EQ(sim.run(r, steps), PrintEnd::done);
      EXPECT_EQ(paper.faults(), std::vector<std::string>{});
      EXPECT_EQ(stack_faults(aside, pages, c.copies, c.first_sheet), std::vector<std::string>{});
      EXPECT_EQ(paper.printed_left_in_tray(), 0);
      EXPECT_TRUE(paper.output().empty()) << "sheets left in the output";
    }
}

// The old menu's two paths on a printer that prints the side facing down in its
// tray, with what their windows said, page by page: the simulator finds them wrong.
TEST(PaperSimulator, TheOldMenusPathsFailOnAPrinterThatPrintsTheUnderside) {
  struct Case {
    const char* name;
    PaperPath printer;
    std::vector<int> fronts;
    StackMove between;
    std::vector<int> backs;
  };
  const int b = PaperSimulator::blank;
  // In the first case the fourth sheet gets no back and stays in the tray, and the output reads
  // 5|6, 3|4, 1|2 from the top. In the second all four come out, but with the backs up: 2|1, 4|3,
  // 6|5, blank|7.
  const Case cases[] = {
      // same,same: "turn it over ... the sheet printed first goes first".
      {"face down, same,same",
       {Tray::down, Output::down, Turn::upright},
       {1, 3, 5, 7},
       StackMove::turn_over,
       {2, 4, 6}},
      // same,reverse: "put it back ... as it came out".
      {"face up, same,reverse",
       {Tray::down, Output::up, Turn::upright},
       {1, 3, 5, 7},
       StackMove::as_it_is,
       {b, 6, 4, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaperSimulator sim(c.printer, true);
    for (int p : c.fronts) sim.print(p, false);
    sim.reload(c.between, true);
    for (int p : c.backs) sim.print(p, false);
    const std::vector<Sheet> stack = sim.finish(StackMove::as_it_is);
    EXPECT_FALSE(stack_faults(stack, 7, 1).empty()) << "the simulator finds the stack in order";
    // The same printer with the orders and moves that follow from it.
    const PaperHandling h = handling_for(c.printer, true);
    PaperSimulator right(c.printer, true);
    // Four fronts for seven pages: reversed, i = 0 gives 2 * 3 + 1 = 7 and i = 3 gives 1; in order
    // they run 1, 3, 5, 7.
    for (int i = 0; i < 4; ++i) right.print(2 * (h.fronts_reverse ? 3 - i : i) + 1, false);
    right.reload(h.between, true);
    for (int i = 0; i < 4; ++i) {
      // Reversed, the backs run 8, 6, 4, 2, in order 2, 4, 6, 8. There is no page 8, so that one
      // goes out as the blank back of page 7's sheet, first or last as the order has it.
      const int back = 2 * (h.backs_reverse ? 4 - i : i + 1);
      right.print(back <= 7 ? back : b, false);
    }
    EXPECT_EQ(stack_faults(right.finish(h.finished), 7, 1), std::vector<std::string>{});
    EXPECT_EQ(right.printed_left_in_tray(), 0);
  }
  // And a sheet left in the tray: the old noblank, 3 backs for 4 sheets.
  PaperSimulator sim({Tray::down, Output::down, Turn::upright}, true);
  for (int p : {7, 5, 3, 1}) sim.print(p, false);
  sim.reload(StackMove::turn_over, true);
  for (int p : {6, 4, 2}) sim.print(p, false);
  // Turned over, the stack has page 7 on top again, so 6, 4 and 2 go behind 7, 5 and 3, and the
  // sheet with page 1 is never taken.
  EXPECT_EQ(sim.printed_left_in_tray(), 1);
}

TEST(PaperSimulator, TheOneSheetTestFindsEveryPrinter) {
  for (const PaperPath& printer : every_printer) {
    SCOPED_TRACE(paper_path_text(printer));
    ScratchDir dir;
    write_page_files(dir, 3, 1);
    SimulatedRun sim(printer, false);
    PaperSimulator& paper = sim.simulator;
    PrintRequest r = report_request(dir);
    r.settings_file = dir.file("printers");
    bool cross_on_a = true;
    const std::vector<Step> steps = {
        {"Pagetwin does not know yet",
         [](const VideoMemory&) {
           return std::vector<uint16_t>{key::up, key::enter};
         }},
        {"Put one sheet alone into the paper tray",
         [&](const VideoMemory&) {
           paper.tray().clear();
           paper.tray().push_back(paper.fresh_sheet());
           cross_on_a = paper.tray().back().a_up;
           return std::vector<uint16_t>{key::space};
         }},
        {"Where is the 1 on the sheet",
         [&](const VideoMemory&) {
           Sheet& s = paper.output().back();
           const bool one_on_a = s.a.page == test_one;
           return one_on_a == cross_on_a ? std::vector<uint16_t>{key::enter}
                                         : std::vector<uint16_t>{key::down, key::enter};
         }},
        {"How did the sheet land",
         [&](const VideoMemory&) {
           const bool face_up = paper.output().back().up().page == test_one;
           return face_up ? std::vector<uint16_t>{key::down, key::enter} : std::vector<uint16_t>{key::enter};
         }},
        {"Now put the sheet back",
         [&](const VideoMemory& v) {
           const bool one_up = shows(v, print_screens::test_reload_one_up);
           EXPECT_NE(one_up, shows(v, print_screens::test_reload_one_down));
           Sheet s = paper.output().back();
           paper.output().clear();
           if ((s.up().page == test_one) != one_up) s.a_up = !s.a_up;
           s.head_leading = (s.a.page == test_one ? s.a : s.b).top_at_head;  // the top of the 1 first
           paper.tray().push_back(s);
           return std::vector<uint16_t>{key::space};
         }},
        {"How is the 2?",
         [&](const VideoMemory&) {
           const Sheet& s = paper.output().back();
           const PaperSimulator::Face* two = s.a.page == test_two ? &s.a : s.b.page == test_two ? &s.b : nullptr;
           const PaperSimulator::Face* one = s.a.page == test_one ? &s.a : s.b.page == test_one ? &s.b : nullptr;
           if (two == nullptr || one == nullptr) return std::vector<uint16_t>{key::down, key::down, key::enter};
           return two->top_at_head == one->top_at_head ? std::vector<uint16_t>{key::enter}
                                                       : std::vector<uint16_t>{key::down, key::enter};
         }},
        {"Ready to print", [](const VideoMemory&) { return std::vector<uint16_t>{key::esc}; }},
    };
    EXPECT_EQ(sim.run(r, steps), PrintEnd::skipped);
    EXPECT_EQ(paper.faults(), std::vector<std::string>{});
    EXPECT_EQ(read_printer_settings(r.settings_file).find("office"), printer);
  }
}

}  // namespace
}  // namespace pagetwin
