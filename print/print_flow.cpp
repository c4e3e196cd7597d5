#include "print/print_flow.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "print/call_words.h"
#include "print/flow_windows.h"
#include "print/job_monitor.h"
#include "print/miniature.h"
#include "print/page_index.h"
#include "print/page_stack.h"
#include "print/paper_path_dialogue.h"
#include "print/print_screens.h"
#include "print/print_text.h"
#include "print/reprint_command.h"
#include "print/sheet_jobs.h"
#include "print/sheet_range.h"
#include "screen/keyboard.h"
#include "screen/list_menu.h"
#include "sheets/sheet_pages.h"

namespace pagetwin {

namespace {

using namespace print_screens;

// ---- the printer ----

// The menu of the server's printers, the default first and marked. Empty for Esc.
std::string destination_menu(ScreenContext& s, std::vector<Destination> list) {
  std::stable_partition(list.begin(), list.end(), [](const Destination& d) { return d.is_default; });
  const size_t room = destination_menu_width - 8;
  std::vector<std::string> texts;
  texts.reserve(list.size());
  for (const Destination& d : list) {
    std::string text = d.name + (d.is_default ? "  (default)" : "");
    if (!d.info.empty() && d.info != d.name) text += "  " + d.info;
    texts.push_back(padded(text, room));
  }
  ListMenuLook look;
  look.row = destination_menu_row;
  look.col = destination_menu_col;
  look.width = destination_menu_width;
  look.question = destination_question;
  look.keys = destination_keys;
  look.first_row = destination_first_row;
  look.text_col = destination_text_col;
  look.max_items = max_menu_destinations;
  look.normal = palette::help_menu;
  look.bar = palette::menu_bar(s.colours.background_colour);
  look.scroll_note = [&](int first, int last, int count) {
    return padded("Printers " + std::to_string(first) + "-" + std::to_string(last) + " of " + std::to_string(count) +
                      "; the list scrolls.",
                  room);
  };
  const std::optional<size_t> chosen = list_menu(s, look, texts);
  return chosen ? list[*chosen].name : std::string();
}

// Opens the window that names what the server is asked for while it answers; the
// caller closes it once the answer came.
void show_asking(Flow& f, const std::string& asked) {
  ScreenContext& s = f.s;
  use_message_pair(s.colours);
  s.windows.message = open_screen(s.kit, asking_window, s.colours);
  const size_t room = static_cast<size_t>(asking_window.width - asking_col - 1);
  s.kit.wn_puts(s.windows.message, asking_row, asking_col, fitted("Asking " + asked + "...", room));
}

// The printers on offer: the one the request names, or every one the server knows;
// false, told with the flow's message, when the server does not answer, does not
// know the one named, or knows none; `pass` names what is then not printed.
bool printers_on_offer(Flow& f, std::vector<Destination>& list, Pass pass) {
  CallError error;
  if (!f.request.destination.empty()) {
    Destination found;
    show_asking(f, f.request.destination);
    const Lookup lookup = f.service.find_destination(f.request.destination, found, &error);
    close_window(f.s.kit, f.s.windows.message);
    if (took_escape(f)) return false;
    if (lookup == Lookup::unknown) show_message(f, unknown_printer_window, f.request.destination, "", pass);
    if (lookup == Lookup::no_server) show_message(f, no_printer_window, "", call_words(error), pass);
    if (lookup == Lookup::found) list = {found};
    return lookup == Lookup::found;
  }
  show_asking(f, asking_for_printers);
  const bool listed = f.service.destinations(list, &error);
  close_window(f.s.kit, f.s.windows.message);
  if (!listed) {
    if (took_escape(f)) return false;
    show_message(f, no_printer_window, "", call_words(error), pass);
    return false;
  }
  if (list.empty()) {
    show_message(f, no_printer_window, "", "The print server has no printer set up.", pass);
    return false;
  }
  return true;
}

// The printer to use: the one named, the only one, or the one chosen from the menu.
bool choose_printer(Flow& f) {
  std::vector<Destination> list;
  if (!printers_on_offer(f, list, Pass::fronts)) return false;
  f.printer = list.size() == 1 ? list.front().name : destination_menu(f.s, list);
  return !f.printer.empty();
}

bool printer_ready(Flow& f, Pass pass) {
  PrinterState state;
  CallError error;
  if (!f.service.printer_state(f.printer, state, &error)) {
    show_call_failure(f, server_lost_window, call_words(error), pass);
    return false;
  }
  f.raw = state.raw;
  // Stopped or taking no jobs: the command that prints the pages once it runs again,
  // also before the first job.
  if (state.stopped)
    show_message(f, printer_stopped_window, f.printer,
                 state.message.empty() ? restart_hint(f.printer, state) : state.message, pass, false, true);
  return !state.stopped;
}

// The paper and the options that fit the pages to it.
bool choose_options(Flow& f) {
  CallError error;
  if (!f.service.default_media(f.printer, f.media, &error)) {
    if (took_escape(f)) return false;
    show_message(f, server_lost_window, f.printer, call_words(error), Pass::fronts);
    return false;
  }
  if (!choose_document(f)) return false;
  // A queue that names no paper (a raw queue, often) is taken to hold Letter, the
  // sheet that the 66-line page was made for.
  if (!f.media.known()) f.media = assumed_media();
  const std::optional<JobOptions> options = sheet_options(f.media, f.request.pitch, f.request.formfeeds);
  if (!options && !f.sheets) {
    show_message(f, short_paper_window,
                 f.printer + ": " + f.media.shown + ", " + inches(f.media.length) + " inches long", short_paper_advice,
                 Pass::fronts);
    return false;
  }
  f.options = options.value_or(JobOptions{});
  if (!f.request.paper.empty()) f.options.emplace_back("media", f.media.name);
  return true;
}

// ---- the jobs ----

PassJob page_job(Flow& f, Pass pass, const PageFile& file, const JobPlan& plan) {
  const bool fronts = pass == Pass::fronts;
  PassJob print_job;
  print_job.pass = pass;
  print_job.what = std::string(fronts ? "The fronts" : "The backs") + " of " + file_part(f.request.title);
  print_job.title = file_part(f.request.title) + (fronts ? " (fronts)" : " (backs)");
  print_job.document_name = file_part(fronts ? f.request.odd_file : f.request.even_file);
  print_job.options = f.options;
  if (!fronts && f.handling.rotate_backs) print_job.options.emplace_back("orientation-requested", "6");
  print_job.pages = plan.size();
  print_job.send = [&file, &plan, breaks = f.request.job_breaks()](
                       ByteSink& sink, const std::function<bool(int64_t)>& before_page, std::string* error) {
    return send_pages(file, plan, breaks, sink, before_page, error);
  };
  draw_job(f, print_job, !fronts && f.handling.rotate_backs);
  return print_job;
}

// Both sides in one job for a printer that prints them itself: the pages in order,
// sent with sides=two-sided-long-edge. The gutter stays on the odd pages, which is
// right for a binding along the long edge.
PassJob duplex_job(Flow& f, const PageFile& odd, const PageFile& even) {
  PassJob print_job;
  print_job.pass = Pass::fronts;
  print_job.what = "Both sides of " + file_part(f.request.title);
  print_job.title = file_part(f.request.title) + " (both sides)";
  print_job.document_name = file_part(f.request.title);
  print_job.options = f.options;
  print_job.options.emplace_back("sides", "two-sided-long-edge");
  const int copies = std::max(1, f.request.copies);
  print_job.pages = duplex_pages(odd, even, copies);
  print_job.send = [&odd, &even, copies, breaks = f.request.job_breaks()](
                       ByteSink& sink, const std::function<bool(int64_t)>& before_page, std::string* error) {
    return send_duplex_pages(odd, even, copies, breaks, sink, before_page, error);
  };
  draw_job(f, print_job, false, true);
  return print_job;
}

// ---- what will be printed ----

std::string path_line(bool reverse, const char* which) {
  return std::string(which) + (reverse ? " reversed" : " in order");
}

std::string turn_line(const PaperHandling& h) {
  if (h.rotate_backs) return "backs turned round";
  if (h.turn_round) return "you turn the stack round";
  return "backs upright";
}

// The summary: the first sheet's front and back in miniature, and the facts;
// `first_sheet` is that sheet's number.
bool confirm(Flow& f, const PageFile& odd, const PageFile& even, const PrintPlan& plan, int first_sheet) {
  ScreenContext& s = f.s;
  WindowKit& kit = s.kit;
  const uint16_t background = s.colours.background_colour;
  WindowHandle w = open_screen(kit, summary_window.style, summary_window.row, summary_window.col, summary_window.width,
                               summary_window.height, palette::main_text(background), palette::main_border(background),
                               summary_screen);
  s.windows.message = w;
  bright_title(kit, w, summary_title);
  const Miniature front = page_miniature(odd, 0, f.request.pitch);
  const Miniature back = page_miniature(even, 0, f.request.pitch);
  for (int r = 0; r < miniature_rows; ++r) {
    kit.wn_putsa(w, r, summary_front_col, front[static_cast<size_t>(r)], palette::help_menu);
    kit.wn_putsa(w, r, summary_back_col, back[static_cast<size_t>(r)], palette::help_menu);
  }
  const auto value = [&](int row, int col, const std::string& text) {
    kit.wn_puts(w, row, col, fitted(text, static_cast<size_t>(summary_window.width - col)));
  };
  value(summary_printer_row, summary_text_col + 2, f.printer);
  value(4, summary_value_col, f.media.shown);
  value(5, summary_value_col, std::to_string(f.request.pitch) + " per inch");
  std::string sheets = std::to_string(plan.sheets());
  if (plan.copies > 1) sheets += " (" + std::to_string(plan.copies) + " copies)";
  value(6, summary_value_col, sheets);
  value(7, summary_value_col, std::to_string(odd.pages() + even.pages()) + " a copy");
  value(summary_sheet_row, summary_text_col, "Left: front of sheet " + std::to_string(first_sheet) + ",");
  if (f.duplex) {
    value(19, summary_text_col, "Enter prints both sides.");
    value(summary_path_row, summary_text_col + 2, "both sides printed");
    value(summary_path_row + 1, summary_text_col + 2, "by the printer itself,");
    value(summary_path_row + 2, summary_text_col + 2, "in one job");
  } else {
    value(19, summary_text_col,
          f.request.sides == Sides::backs ? "Enter prints the backs." : "Enter prints the fronts.");
    value(summary_path_row, summary_text_col + 2,
          std::string(paper_path_word(f.path.tray)) + ", " + std::string(paper_path_word(f.path.output)));
    value(summary_path_row + 1, summary_text_col + 2, path_line(f.handling.fronts_reverse, "fronts"));
    value(summary_path_row + 2, summary_text_col + 2, path_line(f.handling.backs_reverse, "backs"));
    value(summary_path_row + 3, summary_text_col + 2, turn_line(f.handling));
  }
  if (f.raw) {
    value(summary_raw_row, summary_text_col, "Raw queue: the pitch and");
    value(summary_raw_row + 1, summary_text_col, "margins are its own.");
  }
  const bool go = enter_or_escape(s);
  close_window(kit, s.windows.message);
  return go;
}

// The turning of the stack; false for Esc. `backs` holds the blank backs that end
// the inputs of a stack before the last; `again` names the sheets of a reprint.
bool turn_the_stack(Flow& f, const PrintPlan& plan, const PageFile& backs, const std::string& again = {}) {
  ScreenContext& s = f.s;
  use_message_pair(s.colours);
  const MessageWindow& window = f.handling.between == StackMove::as_it_is ? as_it_is_window : turn_over_window;
  WindowHandle w = open_screen(s.kit, window, s.colours);
  s.windows.message = w;
  // The backs go on the side the printer prints: the printed fronts face away from it.
  const std::string facing = f.path.tray == Tray::up ? printed_sides_down : printed_sides_up;
  if (f.handling.turn_round) {
    s.kit.wn_puts(w, turn_edge_row, turn_col, bottoms_first);
    s.kit.wn_puts(w, turn_turned_row, turn_col, "In the tray " + facing);
  } else {
    s.kit.wn_puts(w, turn_edge_row, turn_col, std::string(tops_first) + "; " + facing);
  }
  s.kit.wn_puts(w, turn_sheets_row, turn_col,
                (again.empty() ? "" : again + ": ") + pages_word(plan.sheets(), "sheet", "sheets") + " in all" +
                    (plan.copies > 1 ? ", " + std::to_string(plan.copies) + " copies one after the other." : "."));
  const int64_t blanks = plan.backs.blank_pages() + static_cast<int64_t>(plan.copies) * backs.blank_pages();
  if (blanks > 0)
    s.kit.wn_puts(
        w, turn_blank_row, turn_col,
        pages_word(blanks, "sheet gets a blank back", "sheets get a blank back") + ", so the stack stays whole.");
  if (f.handling.rotate_backs)
    s.kit.wn_puts(w, turn_turned_row, turn_col, "The printer prints the backs turned round.");
  const bool go = !is_escape(wait_key(s));
  close_window(s.kit, s.windows.message);
  return go;
}

// The sheets of a print as every window numbers them: sheet N carries this run's
// pages 2N-1 and 2N, from `first` to `last`, in each of `copies`.
struct SheetNumbers {
  int first = 1;
  int last = 1;
  int copies = 1;
};

// A sheet of the print that went wrong: its copy (from 1) and its number.
struct WrongSheet {
  int copy = 1;
  int sheet = 1;
};

// "sheets 3 to 4 of copy 2", "sheet 3", for people.
std::string sheets_text(const SheetNumbers& n, const WrongSheet& w, bool capital) {
  std::string text = w.sheet == n.last ? "sheet " + std::to_string(w.sheet)
                                       : "sheets " + std::to_string(w.sheet) + " to " + std::to_string(n.last);
  if (n.copies > 1) text += " of copy " + std::to_string(w.copy);
  if (capital) text[0] = 'S';
  return text;
}

// Reads a number on the question's answer row after `prompt`; empty for Esc or
// Enter on nothing typed. A number outside `low` to `high` is told on the row below
// (`what` names it) and typed again.
std::optional<int> read_number(ScreenContext& s, WindowHandle w, const std::string& prompt, int low, int high,
                               const char* what) {
  std::string typed;
  for (;;) {
    s.kit.wn_puts(w, sheets_right_answer_row, sheets_right_col, padded(prompt + typed, 58));
    s.kit.wn_locate(w, sheets_right_answer_row, sheets_right_col + static_cast<int>(prompt.size() + typed.size()));
    const uint16_t key_word = s.machine.take_key();
    const char c = static_cast<char>(char_code(key_word));
    if (is_escape(key_word)) return std::nullopt;
    if (is_enter(key_word)) {
      if (typed.empty()) return std::nullopt;
      const int n = std::stoi(typed);
      if (n >= low && n <= high) {
        s.kit.wn_puts(w, sheets_right_note_row, sheets_right_col, padded("", 58));
        return n;
      }
      s.machine.bell();
      s.kit.wn_puts(w, sheets_right_note_row, sheets_right_col,
                    padded("This print has no " + std::string(what) + " " + typed + ": type " + std::to_string(low) +
                               " to " + std::to_string(high) + ".",
                           58));
      typed.clear();
    } else if (same_key(key_word, key::backspace)) {
      if (!typed.empty()) typed.pop_back();
    } else if (c >= '0' && c <= '9' && typed.size() < 6) {
      typed += c;
    }
  }
}

// The question after the backs: empty when every sheet came out right (Enter on
// nothing typed, or Esc), else the first sheet that went wrong, and with copies the
// copy it is in.
std::optional<WrongSheet> first_wrong_sheet(Flow& f, const SheetNumbers& n) {
  ScreenContext& s = f.s;
  use_message_pair(s.colours);
  WindowHandle w = open_screen(s.kit, sheets_right_window, s.colours);
  s.windows.message = w;
  std::optional<WrongSheet> answer;
  std::string prompt;
  std::optional<int> copy = 1;
  if (n.copies > 1) {
    copy = read_number(s, w, "Copy that went wrong (1 to " + std::to_string(n.copies) + "): ", 1, n.copies, "copy");
    prompt = "Copy " + std::to_string(copy.value_or(0)) + ", first sheet wrong";
  } else {
    prompt = "First sheet that went wrong";
  }
  if (copy) {
    prompt += " (" + std::to_string(n.first) + " to " + std::to_string(n.last) + "): ";
    if (const std::optional<int> sheet = read_number(s, w, prompt, n.first, n.last, "sheet"))
      answer = WrongSheet{*copy, *sheet};
  }
  close_window(s.kit, s.windows.message);
  return answer;
}

// A window with rows written as it opens (row, text); waits for a key. False for Esc.
bool show_rows(Flow& f, const MessageWindow& window, const std::vector<std::pair<int16_t, std::string>>& rows) {
  ScreenContext& s = f.s;
  use_message_pair(s.colours);
  WindowHandle w = open_screen(s.kit, window, s.colours);
  s.windows.message = w;
  const size_t room = static_cast<size_t>(window.width - jam_col - 1);
  for (const auto& [row, text] : rows) s.kit.wn_puts(w, row, jam_col, fitted(text, room));
  const bool go = !is_escape(wait_key(s));
  close_window(s.kit, s.windows.message);
  return go;
}

// The line of the finished window that names the page on top.
std::string page_on_top(int page) {
  return "the page of a book: page " + std::to_string(page) + " then lies on top, facing up, and the";
}

// Where sheets printed again go in the finished stack: in place of the wrong ones,
// under the sheet before them.
std::string place_of(const SheetNumbers& n, const WrongSheet& w) {
  const std::string copy = n.copies > 1 ? " of copy " + std::to_string(w.copy) : "";
  if (w.sheet > n.first) return "under sheet " + std::to_string(w.sheet - 1) + copy + ".";
  if (w.copy == 1) return "on top of the stack.";
  return "under sheet " + std::to_string(n.last) + " of copy " + std::to_string(w.copy - 1) + ".";
}

}  // namespace

bool printer_on_offer(ScreenContext& s, PrintService& service, const PrintRequest& request) {
  const ColourScheme colours_before = s.colours;
  Flow f{s, service, request, {}, {}, {}, {}, false, {}, false, false, false, {}};
  const KeysWhileWaiting keys(f);
  std::vector<Destination> list;
  // Asked before the page files are written: none of them is there to be missing.
  const bool offered = printers_on_offer(f, list, Pass::unwritten);
  s.colours = colours_before;
  return offered;
}

PrintEnd print_page_files(ScreenContext& s, PrintService& service, const PrintRequest& request) {
  const ColourScheme colours_before = s.colours;
  Flow f{s, service, request, {}, {}, {}, {}, false, {}, false, false, false, {}};
  const KeysWhileWaiting keys(f);
  const auto end = [&](PrintEnd e) {
    s.colours = colours_before;
    return e;
  };
  // The page files are found and read before anything is asked.
  const std::vector<PagePair> pairs = request.pairs();
  const bool formfeed_pages = request.job_breaks() == PageBreaks::formfeeds;
  PageFile odd, even;
  std::string error, failed_file;
  // This run's pages of every input, in one stack, and of those the sheets asked for.
  if (!open_stack(pairs, odd, even, &failed_file, &error)) {
    show_message(f, page_file_unreadable_window, failed_file, error, Pass::fronts);
    return end(PrintEnd::failed);
  }
  const SheetPages picked = pages_of_sheets(request.sheets, odd.pages(), even.pages());
  const int held = odd.pages();
  odd.keep_pages(picked.first_page, picked.odd_pages);
  even.keep_pages(picked.first_page, picked.even_pages);
  if (odd.pages() == 0) {
    const std::string why = request.sheets.first > 1 && held > 0
                                ? "It holds " + pages_word(held, "sheet", "sheets") + ", none from sheet " +
                                      std::to_string(request.sheets.first) + " on."
                                : "It holds no page.";
    show_message(f, page_file_unreadable_window, request.odd_file, why, Pass::fronts);
    return end(PrintEnd::failed);
  }
  if (!choose_printer(f)) return end(PrintEnd::skipped);
  if (!printer_ready(f, Pass::fronts) || !choose_options(f)) return end(PrintEnd::failed);
  if (!choose_paper_path(f)) return end(PrintEnd::skipped);

  // A formfeed page longer than a sheet would run onto the next sheet and put every
  // later back one sheet late: the lines are set closer, or the print refused.
  if (formfeed_pages) {
    int longest = 0;
    for (const PageFile* file : {&odd, &even}) {
      const std::optional<int> lines = longest_page_lines(*file, &error);
      if (!lines) {
        show_message(f, page_file_unreadable_window, file == &odd ? request.odd_file : request.even_file, error,
                     Pass::fronts);
        return end(PrintEnd::failed);
      }
      longest = std::max(longest, *lines);
    }
    // A raw queue passes the bytes on to a printer that keeps its own 66 lines a
    // sheet: a longer page runs onto the next sheet whatever lpi the job asks.
    if (f.raw && longest > 66) {
      show_message(f, raw_long_page_window, f.printer,
                   "Its longest page has " + std::to_string(longest) + " lines, a sheet 66.", Pass::none);
      return end(PrintEnd::failed);
    }
    // Drawn sheets set a long page's lines closer themselves, on any paper, up to
    // twice a sheet's lines: past that the drawing goes on on the next sheet.
    const std::optional<JobOptions> options = sheet_options(f.media, request.pitch, true, longest);
    constexpr int drawn_page_lines = formfeed_page_sheets * lines_per_sheet;
    if (f.sheets ? longest > drawn_page_lines : !options) {
      show_message(f, long_page_window,
                   f.printer + ": " + f.media.shown + ", " + inches(f.media.length) + " inches long",
                   "Its longest page has " + std::to_string(longest) + " lines" +
                       (f.sheets ? ", a drawn sheet " + std::to_string(drawn_page_lines) + "." : "."),
                   Pass::fronts);
      return end(PrintEnd::failed);
    }
    if (options) {
      f.options = *options;
      if (!request.paper.empty()) f.options.emplace_back("media", f.media.name);
    }
  }
  // Drawn sheets are turned in the drawing, whatever the queue would do.
  f.handling = handling_for(f.path, !f.raw || f.sheets.has_value());
  const PrintPlan plan = plan_print(odd.pages(), even.pages(), std::max(1, request.copies), f.handling);
  const SheetNumbers numbers{picked.first_page + 1, picked.first_page + plan.sheets_per_copy, plan.copies};
  if (!confirm(f, odd, even, plan, numbers.first)) return end(PrintEnd::skipped);
  f.confirmed = true;

  if (f.duplex) return end(run_job(f, duplex_job(f, odd, even)) ? PrintEnd::done : PrintEnd::failed);
  // --side=backs: the fronts are printed already, and the stack is put back for its backs.
  const bool fronts = request.sides != Sides::backs;
  if (fronts && !run_job(f, page_job(f, Pass::fronts, odd, plan.fronts))) return end(PrintEnd::failed);
  if (request.sides == Sides::fronts) return end(PrintEnd::fronts_only);
  const int first_front_page = 2 * numbers.first - 1;
  if (plan.backs.size() == 0) {
    if (finished_one_sided(f.path) == StackMove::turn_over)
      show_and_wait(f, finished_turn_over_window, finished_page_row, page_on_top(first_front_page));
    return end(PrintEnd::done);
  }
  if (!turn_the_stack(f, plan, even)) {
    note_recovery(f, Pass::backs);
    return end(PrintEnd::fronts_only);
  }
  if (!printer_ready(f, Pass::backs)) return end(PrintEnd::failed);
  if (!run_job(f, page_job(f, Pass::backs, even, plan.backs))) return end(PrintEnd::failed);
  if (f.handling.finished == StackMove::turn_over)
    show_and_wait(f, finished_turn_over_window, finished_page_row, page_on_top(first_front_page));
  // A sheet that jammed or came out wrong: the finished sheets set aside, from it to
  // the end of its copy again, both sides, with the turning window again; then where
  // the new sheets go, and the question again. The sheets keep the numbers of this
  // print.
  if (request.sides != Sides::both) return end(PrintEnd::done);
  const PageIndex odd_whole = odd.index(), even_whole = even.index();
  while (const std::optional<WrongSheet> wrong = first_wrong_sheet(f, numbers)) {
    const int skipped = wrong->sheet - numbers.first;
    odd.restore_index(odd_whole);
    even.restore_index(even_whole);
    odd.keep_pages(skipped, odd.pages());
    even.keep_pages(skipped, even.pages());
    const PrintPlan again = plan_print(odd.pages(), even.pages(), 1, f.handling);
    const std::string which = sheets_text(numbers, *wrong, true);
    const std::string printed_again = which + (wrong->sheet == numbers.last ? " is" : " are") + " printed again.";
    if (!show_rows(f, jam_clear_window,
                   {{jam_what_row, printed_again},
                    {jam_paper_row, "Put " + pages_word(again.sheets_per_copy, "blank sheet", "blank sheets") +
                                        " in the paper tray."}}))
      break;
    if (!printer_ready(f, Pass::fronts) || !run_job(f, page_job(f, Pass::fronts, odd, again.fronts)))
      return end(PrintEnd::failed);
    const bool backs_again = again.backs.size() > 0;
    if (backs_again) {
      if (!turn_the_stack(f, again, even, which)) {
        note_recovery(f, Pass::backs);
        return end(PrintEnd::fronts_only);
      }
      if (!printer_ready(f, Pass::backs) || !run_job(f, page_job(f, Pass::backs, even, again.backs)))
        return end(PrintEnd::failed);
    }
    const StackMove move = backs_again ? f.handling.finished : finished_one_sided(f.path);
    const int top_page = 2 * wrong->sheet - 1;
    show_rows(f, jam_place_window,
              {{jam_place_first_row, printed_again},
               {jam_place_first_row + 1, move == StackMove::turn_over
                                             ? "Take them out and turn them over like the page of a book:"
                                             : "Take them out as they lie:"},
               {jam_place_first_row + 2, "page " + std::to_string(top_page) + " then lies on top, facing up."},
               {jam_place_first_row + 4, "In the stack set aside, throw away the wrong ones,"},
               {jam_place_first_row + 5, sheets_text(numbers, *wrong, false) + ", and put these in their place,"},
               {jam_place_first_row + 6, place_of(numbers, *wrong)}});
  }
  return end(PrintEnd::done);
}

}  // namespace pagetwin
