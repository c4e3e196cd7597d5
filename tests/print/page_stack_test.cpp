// The stack of several inputs: where each input's sheets go, and the whole stack
// through the print flow onto the paper simulator's printers, where every input must
// start on a sheet of its own and the stack come out in reading order.
#include "print/page_stack.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "print/fake_print_service.h"
#include "print/paper_simulator.h"
#include "print/print_flow.h"
#include "print/print_screens.h"
#include "print/print_test_support.h"
#include "screen/screen_context.h"
#include "scripted_machine.h"
#include "test_support.h"

namespace pagetwin {
namespace {

using testing_support::EverySheetRight;
using testing_support::FakePrintService;
using testing_support::page;
using testing_support::PaperSimulator;
using testing_support::ScratchDir;
using testing_support::write_file;

TEST(StackPlaces, EachInputStartsOnASheetOfItsOwn) {
  struct Case {
    const char* name;
    std::vector<PageCounts> counts;
    std::vector<StackPlace> places;
  };
  const Case cases[] = {
      {"one input, even", {{2, 2}}, {{1, 2, 0}}},
      {"one input, odd", {{3, 2}}, {{1, 3, 1}}},
      {"odd, one page, even", {{3, 2}, {1, 0}, {2, 2}}, {{1, 3, 1}, {4, 1, 1}, {5, 2, 0}}},
      {"an input without pages takes no sheet", {{2, 1}, {0, 0}, {1, 1}}, {{1, 2, 1}, {3, 0, 0}, {3, 1, 0}}},
      // Page files that do not pair: backs beyond the fronts have no sheet; fronts
      // beyond the backs each get a blank one.
      {"more backs than fronts", {{1, 3}, {1, 0}}, {{1, 1, 0}, {2, 1, 1}}},
      {"two backs short", {{4, 2}, {1, 1}}, {{1, 4, 2}, {5, 1, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(stack_places(c.counts), c.places) << c.name;
}

// The bytes of page `n` of `file`, read as a job reads them.
std::string page_bytes(const PageFile& file, int n) {
  std::string out;
  const PageIndex& index = file.index();
  for (uint64_t at = index.starts[static_cast<size_t>(n)], end = index.page_end(n); at < end;) {
    char block[100];
    const ssize_t got = file.read_at(at, block, static_cast<size_t>(std::min<uint64_t>(end - at, sizeof block)));
    if (got <= 0) return out + "<short>";
    out.append(block, static_cast<size_t>(got));
    at += static_cast<uint64_t>(got);
  }
  return out;
}

// Page files put behind each other: their kept pages follow in order, each read
// from its own file, with its own page breaks, and a blank page between.
TEST(PageStack, AppendedPageFilesReadAsOne) {
  ScratchDir dir;
  const std::string ff1 = "one\r\n\f", ff2 = "two\r\nlines\r\n\f", ff3 = "three\r\n\f";
  write_file(dir.file("A.1ST"), page(1) + page(2) + page(3));
  write_file(dir.file("B.1ST"), ff1 + ff2 + ff3);
  PageFile a, b, stack;
  ASSERT_TRUE(a.open(dir.file("A.1ST"), PageBreaks::lines, nullptr));
  ASSERT_TRUE(b.open(dir.file("B.1ST"), PageBreaks::formfeeds, nullptr));
  a.keep_pages(1, 2);  // pages 2 and 3
  b.keep_pages(1, 5);  // as far as it goes: two and three
  stack.append(std::move(a));
  stack.append_blank_page(PageBreaks::lines);
  stack.append(std::move(b));
  EXPECT_EQ(a.pages(), 0);
  ASSERT_EQ(stack.pages(), 5);
  const std::string pages[] = {page(2), page(3), testing_support::blank_page(), ff2, ff3};
  const PageBreaks breaks[] = {PageBreaks::lines, PageBreaks::lines, PageBreaks::lines, PageBreaks::formfeeds,
                               PageBreaks::formfeeds};
  for (int n = 0; n < 5; ++n) {
    EXPECT_TRUE(page_bytes(stack, n) == pages[n]) << "page " << n;
    EXPECT_EQ(stack.breaks_of(n), breaks[n]) << "page " << n;
  }
  EXPECT_EQ(stack.blank_pages(), 1);
  EXPECT_EQ(longest_page_lines(stack, nullptr), 66);
  // Kept again, as the question after the backs keeps the sheets from the wrong one.
  stack.keep_pages(3, 2);
  ASSERT_EQ(stack.pages(), 2);
  EXPECT_TRUE(page_bytes(stack, 0) == ff2);
  EXPECT_EQ(stack.blank_pages(), 0);
  EXPECT_EQ(longest_page_lines(stack, nullptr), 3);
}

// Lines that name the page: "page 203" is input 2's page 3. A formfeed page of
// `long_lines` lines is longer than a sheet.
std::string input_page(int input, int n, PageBreaks breaks, int long_lines = 0) {
  const int number = 100 * input + n;
  if (breaks == PageBreaks::formfeeds) {
    std::string text = "page " + std::to_string(number) + " of a formfeed page\r\n";
    for (int line = 2; line < long_lines; ++line) text += "more\r\n";
    return text + "its end\r\f";
  }
  return page(number, n % 2 == 1 ? 12 : 0);
}

// The lines a sheet holds as the text filter sets a job: `lpi` lines an inch down
// the paper's length in whole points, as a PPD gives it, less the margins asked.
int sheet_lines_of(const FakePrintService::Job& job, double paper_length) {
  const auto points = [&](const char* name, double otherwise) {
    const std::string value = job.option(name);
    return value.empty() ? otherwise : std::stod(value);
  };
  const double lpi = points("lpi", 6);
  return static_cast<int>((std::round(paper_length) - points("page-top", 36) - points("page-bottom", 36)) / 72 * lpi);
}

// The pages a job's bytes hold: a page ends at a formfeed or after a sheet's lines
// (66 unless a job sets them otherwise); a page that names none is blank.
std::vector<int> pages_of_job(const std::string& bytes, int sheet_lines = 66) {
  std::vector<int> numbers;
  std::string current;
  int lines = 0;
  const auto close = [&] {
    const size_t at = current.find("page ");
    numbers.push_back(at == std::string::npos ? PaperSimulator::blank : std::stoi(current.substr(at + 5)));
    current.clear();
    lines = 0;
  };
  for (const char c : bytes) {
    if (c == '\f') {
      close();
      continue;
    }
    current += c;
    if (c == '\n' && ++lines == sheet_lines) close();
  }
  if (!current.empty()) close();
  return numbers;
}

struct Input {
  int pages;
  PageBreaks breaks;
  int earlier_pages = 0;                          // an earlier run's pages at the head of the page files
  PageBreaks earlier_breaks = PageBreaks::lines;  // the layout that earlier run had
  int long_lines = 0;                             // every formfeed page this long
};

// The inputs' page files, and the request that prints them in one stack.
PrintRequest stack_request(const ScratchDir& dir, const std::vector<Input>& inputs) {
  std::vector<PagePair> pairs;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    std::string odd, even;
    for (int n = 1; n <= inputs[i].earlier_pages; ++n)
      (n % 2 == 1 ? odd : even) += input_page(9, n, inputs[i].earlier_breaks);
    for (int n = 1; n <= inputs[i].pages; ++n)
      (n % 2 == 1 ? odd : even) += input_page(number, n, inputs[i].breaks, inputs[i].long_lines);
    const std::string name = "IN" + std::to_string(number);
    write_file(dir.file(name + ".1ST"), odd);
    write_file(dir.file(name + ".2ND"), even);
    pairs.push_back(PagePair{dir.file(name + ".1ST"), dir.file(name + ".2ND"), "in" + std::to_string(number) + ".txt",
                             inputs[i].earlier_pages / 2, inputs[i].breaks});
  }
  PrintRequest r;
  r.odd_file = pairs[0].odd_file;
  r.even_file = pairs[0].even_file;
  r.title = pairs[0].title;
  r.first_page = pairs[0].first_page;
  r.page_breaks = pairs[0].page_breaks;
  r.later_pairs.assign(pairs.begin() + 1, pairs.end());
  r.destination = "office";
  return r;
}

// The sheets of the finished stack from the top, as "front|back"; a blank back is 0.
std::vector<std::string> expected_sheets(const std::vector<Input>& inputs, int copies) {
  std::vector<std::string> sheets;
  for (int copy = 0; copy < copies; ++copy)
    for (size_t i = 0; i < inputs.size(); ++i)
      for (int n = 1; n <= inputs[i].pages; n += 2) {
        const int number = 100 * (static_cast<int>(i) + 1) + n;
        sheets.push_back(std::to_string(number) + "|" + (n < inputs[i].pages ? std::to_string(number + 1) : "0"));
      }
  return sheets;
}

bool shows(const VideoMemory& video, const std::string& text) {
  for (const std::string& row : screen_text(video))
    if (row.find(text) != std::string::npos) return true;
  return false;
}

const PaperPath every_printer[] = {
    {Tray::down, Output::down, Turn::upright}, {Tray::down, Output::up, Turn::upright},
    {Tray::up, Output::down, Turn::upright},   {Tray::up, Output::up, Turn::upright},
    {Tray::down, Output::down, Turn::turned},  {Tray::down, Output::up, Turn::turned},
    {Tray::up, Output::down, Turn::turned},    {Tray::up, Output::up, Turn::turned},
};

// Three inputs, one of an odd count, in one stack on every printer: each input
// starts on a sheet of its own, the turning window counts every sheet and every
// blank back, and the finished stack reads in order.
TEST(PageStack, EveryPrinterGivesTheStackInReadingOrder) {
  const PageBreaks lines = PageBreaks::lines, formfeeds = PageBreaks::formfeeds;
  struct Case {
    const char* name;
    std::vector<Input> inputs;
    int copies;
    const char* sheets_line;  // the turning window's count
    const char* blank_line;
  };
  const Case cases[] = {
      {"5, 2 and 4 pages",
       {{5, lines}, {2, lines}, {4, lines}},
       1,
       "6 sheets in all.",
       "1 sheet gets a blank back, so the stack stays whole."},
      {"3, 1 and 3 pages, two copies",
       {{3, lines}, {1, lines}, {3, lines}},
       2,
       "10 sheets in all, 2 copies one after the other.",
       "6 sheets get a blank back, so the stack stays whole."},
      {"formfeed pages between, earlier runs' pages left out",
       {{3, lines, 2, lines}, {3, formfeeds, 4, formfeeds}, {2, lines}},
       1,
       "5 sheets in all.",
       "2 sheets get a blank back, so the stack stays whole."},
      // The earlier runs' pages are counted as sheets, whatever layout wrote them.
      {"earlier runs of the other layout",
       {{3, lines, 2, formfeeds}, {3, formfeeds, 4, lines}},
       1,
       "4 sheets in all.",
       "2 sheets get a blank back, so the stack stays whole."},
      // Lines set closer for the long pages: each page of lines still ends its sheet.
      {"formfeed pages longer than a sheet beside pages of lines",
       {{3, lines, 2, formfeeds}, {3, formfeeds, 2, lines, 80}},
       1,
       "4 sheets in all.",
       "2 sheets get a blank back, so the stack stays whole."},
  };
  for (const Case& c : cases)
    for (const PaperPath& printer : every_printer) {
      SCOPED_TRACE(std::string(c.name) + ", " + paper_path_text(printer));
      ScratchDir dir;
      PrintRequest r = stack_request(dir, c.inputs);
      r.copies = c.copies;
      r.paper_path = printer;
      PaperSimulator paper(printer, true);
      FakePrintService service;
      service.add("office", Media{"iso_a4_210x297mm", "A4", 595.28, 841.89});
      service.on_finish = [&](const FakePrintService::Job& job) {
        for (int p : pages_of_job(job.bytes, sheet_lines_of(job, 841.89)))
          paper.print(p, job.option("orientation-requested") == "6");
      };
      ScriptedMachine machine;
      ScreenContext s(machine);
      s.kit.wn_init();
      EverySheetRight all_right;
      bool turned = false, confirmed = false;
      StackMove finished = StackMove::as_it_is;
      machine.on_wait = [&](ScriptedMachine& m) {
        all_right(m);
        const VideoMemory& v = m.video();
        if (!confirmed && shows(v, "Ready to print")) {
          confirmed = true;
          m.press(key::enter, m.now());
        } else if (!turned && shows(v, "Any key prints the backs")) {
          turned = true;
          EXPECT_TRUE(shows(v, c.sheets_line));
          EXPECT_TRUE(shows(v, c.blank_line));
          const bool bottoms = shows(v, print_screens::bottoms_first);
          paper.reload(shows(v, "turn it over like the page of a book") ? StackMove::turn_over : StackMove::as_it_is,
                       !bottoms);
          m.press(key::space, m.now());
        } else if (shows(v, "The pages are printed. Take the stack out and turn it over")) {
          finished = StackMove::turn_over;
          m.press(key::space, m.now());
        }
      };
      EXPECT_EQ(print_page_files(s, service, r), PrintEnd::done);
      EXPECT_TRUE(turned);
      EXPECT_EQ(paper.faults(), std::vector<std::string>{});
      EXPECT_EQ(paper.printed_left_in_tray(), 0);
      std::vector<std::string> sheets;
      bool upright = true;
      const std::vector<PaperSimulator::Sheet> stack = paper.finish(finished);
      for (const PaperSimulator::Sheet& sheet : stack) {
        sheets.push_back(std::to_string(sheet.up().page) + "|" + std::to_string(std::max(0, sheet.down().page)));
        upright &= sheet.up().top_at_head == stack.front().up().top_at_head &&
                   (sheet.down().page <= 0 || sheet.down().top_at_head == sheet.up().top_at_head);
      }
      EXPECT_EQ(sheets, expected_sheets(c.inputs, c.copies));
      EXPECT_TRUE(upright) << "a page stands on its head";
    }
}

// The question after the backs counts the sheets across the stack: sheet 3 is the
// second input's first, and from it on both sides go again.
TEST(PageStack, TheJamQuestionCountsSheetsAcrossTheInputs) {
  ScratchDir dir;
  PrintRequest r = stack_request(dir, {{3, PageBreaks::lines}, {2, PageBreaks::lines}});
  r.paper_path = parse_paper_path("tray-up,output-down");  // fronts in order, backs reversed
  FakePrintService service;
  service.add("office", Media{"iso_a4_210x297mm", "A4", 595.28, 841.89});
  ScriptedMachine machine;
  ScreenContext s(machine);
  s.kit.wn_init();
  int step = 0;
  machine.on_wait = [&](ScriptedMachine& m) {
    const VideoMemory& v = m.video();
    const std::pair<const char*, uint16_t> steps[] = {{"Ready to print", key::enter},
                                                      {"Any key prints the backs", key::space},
                                                      {"(1 to 3): ", key::digit_1 + 2},
                                                      {"(1 to 3): 3", key::enter},
                                                      {"Any key prints their fronts", key::space},
                                                      {"Any key prints the backs", key::space},
                                                      {"In the stack set aside", key::space},
                                                      {"(1 to 3): ", key::enter}};
    if (step < 8 && shows(v, steps[step].first)) m.press(steps[step++].second, m.now());
  };
  EXPECT_EQ(print_page_files(s, service, r), PrintEnd::done);
  EXPECT_EQ(step, 8);
  ASSERT_EQ(service.jobs().size(), 4u);
  EXPECT_EQ(pages_of_job(service.jobs()[0].bytes), (std::vector<int>{101, 103, 201}));
  EXPECT_EQ(pages_of_job(service.jobs()[1].bytes), (std::vector<int>{202, PaperSimulator::blank, 102}));
  EXPECT_EQ(pages_of_job(service.jobs()[2].bytes), (std::vector<int>{201}));
  EXPECT_EQ(pages_of_job(service.jobs()[3].bytes), (std::vector<int>{202}));
}

}  // namespace
}  // namespace pagetwin
