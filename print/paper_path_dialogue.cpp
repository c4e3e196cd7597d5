#include "print/paper_path_dialogue.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "print/print_text.h"
#include "print/printer_settings.h"
#include "print/sheet_jobs.h"
#include "print/test_sheet.h"
#include "screen/menu.h"

namespace pagetwin {

namespace {

using namespace print_screens;

// The first-use menu's eight paper paths, one a line from its first choice on: each
// tray word with each output word, upright and then turned, their parts from the
// words' table.
struct PathChoice {
  PaperPath path;
  std::string text;
};
constexpr size_t count_of(PathPart part) {
  size_t n = 0;
  for (const PaperPathWord& w : paper_path_words) n += w.part == part ? 1 : 0;
  return n;
}
constexpr size_t path_choice_count = count_of(PathPart::tray) * count_of(PathPart::output) * count_of(PathPart::turn);
constexpr int16_t first_path_choice = 1, test_choice = first_path_choice + static_cast<int16_t>(path_choice_count);
// A word added to the table needs its lines in the menu's screen.
constexpr bool menu_has_the_paths() {
  if (paper_path_menu_screen.first != first_path_choice || paper_path_menu_screen.last != test_choice) return false;
  for (int16_t i = first_path_choice; i <= test_choice; ++i)
    if (paper_path_menu_screen.lines[static_cast<size_t>(i)].code != i) return false;
  return true;
}
static_assert(menu_has_the_paths());

// The line of a path: "TRAY; OUTPUT; TURN", each part's menu text.
constexpr size_t choice_length(const PaperPathWord& tray, const PaperPathWord& output, const PaperPathWord& turn) {
  return tray.menu_text.size() + 2 + output.menu_text.size() + 2 + turn.menu_text.size();
}

std::array<PathChoice, path_choice_count> path_choices() {
  std::array<PathChoice, path_choice_count> choices;
  size_t i = 0;
  for (const PaperPathWord& turn : paper_path_words) {
    if (turn.part != PathPart::turn) continue;
    for (const PaperPathWord& tray : paper_path_words) {
      if (tray.part != PathPart::tray) continue;
      for (const PaperPathWord& output : paper_path_words) {
        if (output.part != PathPart::output) continue;
        choices.at(i++) = {
            PaperPath{static_cast<Tray>(tray.value), static_cast<Output>(output.value), static_cast<Turn>(turn.value)},
            std::string(tray.menu_text) + "; " + std::string(output.menu_text) + "; " + std::string(turn.menu_text)};
      }
    }
  }
  return choices;
}
// Every choice's line fits the window beside its column.
constexpr bool choices_fit() {
  for (const PaperPathWord& tray : paper_path_words)
    for (const PaperPathWord& output : paper_path_words)
      for (const PaperPathWord& turn : paper_path_words)
        if (tray.part == PathPart::tray && output.part == PathPart::output && turn.part == PathPart::turn &&
            3 + choice_length(tray, output, turn) > static_cast<size_t>(paper_path_menu_window.width))
          return false;
  return true;
}
static_assert(choices_fit());

PassJob test_job(Flow& f, int digit) {
  PassJob print_job;
  print_job.pass = Pass::test;
  print_job.what = "The test sheet's " + std::to_string(digit);
  print_job.title = "Pagetwin test sheet (" + std::to_string(digit) + ")";
  print_job.document_name = print_job.title;
  print_job.options = f.options;
  print_job.pages = 1;
  print_job.send = [digit](ByteSink& sink, const std::function<bool(int64_t)>& before_page, std::string* error) {
    return before_page(0) && sink.write(test_sheet_text(digit), error);
  };
  draw_job(f, print_job, false);
  return print_job;
}

// A menu of fixed choices; the code of the one chosen, or empty for Esc.
std::optional<int> ask(Flow& f, const MessageWindow& w, const ScreenTable& table) {
  const std::optional<int16_t> choice = menu_select(f.s, w.style, w.row, w.col, w.width, w.height, palette::help_menu,
                                                    palette::menu_bar(f.s.colours.background_colour), table, true);
  if (!choice) return std::nullopt;
  return *choice;
}

// The one-sheet test: a marked sheet, a 1 printed on it, the sheet put back with the
// 1 away from the side the printer prints, a 2 on its back; three things seen.
std::optional<PaperPath> one_sheet_test(Flow& f) {
  for (;;) {
    if (!show_and_wait(f, test_load_window) || !run_job(f, test_job(f, 1))) return std::nullopt;
    TestAnswers answers;
    const std::optional<int> side = ask(f, test_side_window, test_side_screen);
    if (!side) return std::nullopt;
    answers.one_on_cross_side = *side == 1;
    const std::optional<int> output = ask(f, test_output_window, test_output_screen);
    if (!output) return std::nullopt;
    answers.came_out_face_up = *output == 2;
    // The printer prints the side facing up in its tray: the 1 goes face down.
    const char* reload = answers.one_on_cross_side ? test_reload_one_down : test_reload_one_up;
    if (!show_and_wait(f, test_reload_window, test_reload_row, reload) || !run_job(f, test_job(f, 2)))
      return std::nullopt;
    const std::optional<int> two = ask(f, test_answer_window, test_answer_screen);
    if (!two) return std::nullopt;
    if (*two == 3) continue;
    answers.two_upright = *two == 1;
    return paper_path_from_test(answers);
  }
}

// The first-use question, with the printer's name in it and the paper paths from
// the words' table.
std::optional<PaperPath> ask_paper_path(Flow& f) {
  const std::string name = fitted(f.printer + ":", 60);
  const std::array<PathChoice, path_choice_count> choices = path_choices();
  ScreenTable table = paper_path_menu_screen;
  for (size_t i = 0; i < choices.size(); ++i) {
    ScreenLine& line = table.lines.at(static_cast<size_t>(first_path_choice) + i);
    line.text = choices[i].text.c_str();
  }
  auto end = std::find_if(table.lines.begin(), table.lines.end(), [](const ScreenLine& l) { return l.row == 0; });
  *end = ScreenLine{menu_printer_row, menu_printer_col, name.c_str(), 0};
  *(end + 1) = end_line;
  const std::optional<int> choice = ask(f, paper_path_menu_window, table);
  if (!choice) return std::nullopt;
  if (*choice == test_choice) return one_sheet_test(f);
  return choices.at(static_cast<size_t>(*choice - first_path_choice)).path;
}

// Whether the printer prints both sides itself; a server that cannot tell counts
// as no. Empty for Esc.
std::optional<bool> duplex_capable(Flow& f) {
  bool capable = false;
  CallError error;
  const bool told = f.service.prints_both_sides(f.printer, capable, &error);
  if (took_escape(f)) return std::nullopt;
  return told && capable;
}

// Where the printer can print both sides itself: true for its duplex unit, false
// for turning by hand; empty for Esc.
std::optional<bool> ask_sides(Flow& f) {
  const std::optional<int> answer = ask(f, sides_menu_window, *sides_menu_window.table);
  if (!answer) return std::nullopt;
  return *answer == 1;
}

}  // namespace

// The way both sides are printed: given for this run, kept for the printer, or
// asked for and kept. A printer that prints both sides itself is asked about that
// first; a one-sided path given for this run turns the stack by hand on any printer.
bool choose_paper_path(Flow& f) {
  if (f.request.paper_path) {
    f.path = *f.request.paper_path;
    return true;
  }
  // One pass alone is always printed as a pass, the stack turned by hand.
  const std::optional<bool> capable = f.request.sides == Sides::both ? duplex_capable(f) : std::optional<bool>(false);
  if (!capable) return false;
  if (f.request.duplex) {
    f.duplex = *capable;
    if (f.duplex) return true;
    show_message(f, no_duplex_window, f.printer, "", Pass::none);
  }
  PrinterSettings settings;
  if (!f.request.settings_file.empty()) {
    settings = read_printer_settings(f.request.settings_file);
    if (settings.duplex(f.printer) && *capable && !f.request.duplex) {
      f.duplex = true;
      return true;
    }
    // A damaged line matters only to the printer it names.
    if (const std::optional<PaperPath> kept = settings.find(f.printer)) {
      f.path = *kept;
      return true;
    }
    if (!settings.readable)
      show_message(f, settings_damaged_window, f.request.settings_file, settings.problem, Pass::none);
    else if (const int line = settings.damaged_line_of(f.printer); line != 0)
      show_message(f, settings_damaged_window, f.request.settings_file, damaged_line_problem(line), Pass::none);
  }
  if (*capable && !f.request.duplex) {
    const std::optional<bool> itself = ask_sides(f);
    if (!itself) return false;
    f.duplex = *itself;
  }
  if (!f.duplex) {
    const std::optional<PaperPath> answer = ask_paper_path(f);
    if (!answer) return false;
    f.path = *answer;
  }
  std::string error;
  // A file that could not be read (told above, with why) is not overwritten: the
  // answer is not kept, and the user is told so, as when the file cannot be written.
  if (!settings.readable) error = "it could not be read, so it is left as it is";
  if (f.duplex)
    settings.set_duplex(f.printer);
  else
    settings.set(f.printer, f.path);
  if (f.request.settings_file.empty()) error = "no place for it: neither XDG_CONFIG_HOME nor HOME is set";
  if (!error.empty() || !write_printer_settings(f.request.settings_file, settings, &error))
    show_message(f, settings_not_saved_window, f.request.settings_file, error, Pass::none);
  return true;
}

}  // namespace pagetwin
