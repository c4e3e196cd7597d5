#include "pages/split_formfeed.h"

#include <cstdint>

#include "platform/text.h"

namespace pagetwin {

namespace {
constexpr size_t lines_between_interrupt_checks = 1 << 16;

bool blank_for_break(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == formfeed; }
}  // namespace

BreakLineKind classify_break_line(std::string_view line) {
  // Most lines hold no formfeed: one fast search settles them.
  const size_t at = line.find(formfeed);
  if (at == std::string_view::npos) return BreakLineKind::none;
  int blanks = 1;  // spaces, tabs, line feeds and formfeeds up to the formfeed, itself included
  for (size_t pos = 0; pos < at; ++pos)
    if (blank_for_break(line[pos])) ++blanks;
  return blanks < static_cast<int>(at) ? BreakLineKind::trailing : BreakLineKind::leading;
}

LoopEnd write_formfeed_pages(SplitFrame& f) {
  std::string_view line;
  if (!f.input.read_line(line)) return LoopEnd::finished;

  // The pending break line is the line just read: nothing is read between taking it
  // up and writing it, so it stays valid in the reader's buffer without a copy.
  BreakLineKind pending = BreakLineKind::none;
  bool end_of_input = false;
  while (!end_of_input) {
    if (auto end = start_page(f)) return *end;
    const bool odd = f.next_page_is_odd;
    if (pending != BreakLineKind::none) {
      // A trailing line closes the page before this one, a leading line opens this
      // one; either way it goes behind the gutter exactly when it lands in the odd file.
      const bool to_odd_file = (pending == BreakLineKind::leading) == odd;
      write_page_line(f, to_odd_file, line);
      pending = BreakLineKind::none;
      if (!f.input.read_line(line)) end_of_input = true;
    }
    while (!end_of_input) {
      const BreakLineKind kind = classify_break_line(line);
      if (kind != BreakLineKind::none) {
        pending = kind;
        break;
      }
      write_page_line(f, odd, line);
      // Lines without a formfeed go straight to the page's file up to the next break
      // line. A page may run for gigabytes, so a signal is looked for now and then.
      CopyResult run;
      do {
        f.s.machine.check_interrupt();
        run = f.input.copy_lines(odd ? f.odd_file : f.even_file, odd ? f.gutter : std::string_view(),
                                 lines_between_interrupt_checks, formfeed);
      } while (!run.held && run.moved == lines_between_interrupt_checks);
      if (run.held)
        line = run.held_line;
      else
        end_of_input = true;
    }
    f.next_page_is_odd = !odd;
  }
  return LoopEnd::finished;
}

}  // namespace pagetwin
