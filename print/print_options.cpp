/*
 * Turns the codes and arguments that getopt_long hands over into one PrintOptions, then judges the
 * result as a whole. take_print_option handles one option per call and checks only that option's
 * own argument, because options may come in any order. Rules between options wait for
 * print_options_problem, once all are read. sheet_options_problem also needs options.painter
 * settled, since it asks the painter itself. Both checks return the first problem found, or an
 * empty string.
 */
#include "print/print_options.h"

#include <charconv>
#include <cstring>

namespace pagetwin {

OptionTaken take_print_option(int code, const char* argument, PrintOptions& options, std::string* message) {
  // A null argument becomes empty text, so value can be read in every case; cases that must tell
  // "--print" from "--print=" look at argument itself.
  const std::string_view value = argument != nullptr ? argument : "";
  const auto bad = [message](std::string text) {
    if (message != nullptr) *message = std::move(text);
    return OptionTaken::bad;
  };
  switch (code) {
    case print_option_code:
      // Plain --print arrives with a null argument and passes with an empty destination;
      // "--print=" arrives with an empty one and is refused.
      if (argument != nullptr && value.empty()) return bad("--print= needs a printer's name");
      options.print = true;
      options.destination = std::string(value);
      return OptionTaken::taken;
    case paper_path_option_code: {
      // "duplex": the printer prints both sides itself, for this run.
      options.duplex = value == "duplex";
      // A repeated --paper-path replaces the earlier one, so a note left by an old form must go
      // too.
      options.note.clear();
      if (options.duplex) {
        // Keeps duplex and a manual paper path from both being set.
        options.paper_path.reset();
        return OptionTaken::taken;
      }
      bool old_form = false;
      options.paper_path = parse_paper_path(value, &old_form);
      if (!options.paper_path)
        return bad("--paper-path=" + std::string(value) +
                   ": expected duplex or TRAY,OUTPUT[,TURN], as in tray-down,output-up or tray-up,output-down,turned");
      if (old_form)
        options.note = "--paper-path=" + std::string(value) +
                       " is the old form, read as --paper-path=" + paper_path_text(*options.paper_path) +
                       " (TRAY: tray-down|tray-up, OUTPUT: " +
                       "output-down|output-up, TURN: upright|turned); the old form goes in the next release";
      return OptionTaken::taken;
    }
    case reprint_option_code:
      if (argument != nullptr && value.empty()) return bad("--reprint= needs a printer's name");
      // Sets print as well, so --reprint alone passes the checks that demand --print.
      options.print = options.reprint = true;
      options.destination = std::string(value);
      return OptionTaken::taken;
    case sheets_option_code:
      if (const std::optional<SheetRange> range = parse_sheet_range(value)) {
        options.sheets = *range;
        return OptionTaken::taken;
      }
      return bad("--sheets=" + std::string(value) + ": expected N, N-M or N-, as in 3, 2-5 or 4-");
    case side_option_code:
      if (const std::optional<Sides> sides = parse_sides(value)) {
        options.sides = *sides;
        return OptionTaken::taken;
      }
      return bad("--side=" + std::string(value) + ": expected fronts, backs or both");
    case copies_option_code: {
      int n = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
      // The whole value must be a number in range: "2x" stops early at the x, empty text and a
      // huge number set error, and "0" and "1000" parse but fall outside 1 to max_copies.
      if (error != std::errc() || end != value.data() + value.size() || n < 1 || n > max_copies)
        return bad("--copies=" + std::string(value) + ": expected a number from 1 to " + std::to_string(max_copies));
      options.copies = n;
      return OptionTaken::taken;
    }
    case send_option_code:
      if (const std::optional<SendChoice> send = parse_send_choice(value)) {
        options.send = *send;
        return OptionTaken::taken;
      }
      return bad("--send=" + std::string(value) + ": expected auto, pdf, raster or text");
    case paper_option_code:
      // Only emptiness is checked here; the name is looked up in sheet_options_problem, through
      // the painter.
      if (value.empty()) return bad("--paper= needs a paper's name, as in letter or a4");
      options.paper = std::string(value);
      return OptionTaken::taken;
    case font_option_code:
      if (value.empty()) return bad("--font= needs a font's name, as in \"DejaVu Sans Mono\"");
      options.font = std::string(value);
      return OptionTaken::taken;
    case pdf_option_code: options.pdf = true; return OptionTaken::taken;
    default: return OptionTaken::other;
  }
}

std::string print_options_problem(const PrintOptions& options) {
  // Compares with the defaults, so --side=both passes without --reprint. This stands before the
  // early return for print because --print alone doesn't allow these options.
  if (!options.reprint && (options.sheets != SheetRange{} || options.sides != Sides::both))
    return "--sheets and --side are for printing again: use them with --reprint";
  if (!options.print && options.send != SendChoice::automatic) return "--send is for printing: use it with --print";
  if (options.print) return {};
  if (options.paper_path || options.duplex) return "--paper-path is for printing: use it with --print";
  if (options.copies != 1) return "--copies is for printing: use it with --print";
  return {};
}

std::string sheet_options_problem(const PrintOptions& options) {
  // --send=text and automatic don't count as asking for drawing.
  const bool drawing_asked = options.pdf || !options.font.empty() || !options.paper.empty() ||
                             options.send == SendChoice::pdf || options.send == SendChoice::raster;
  std::string why;
  // ready() is called only when drawing was asked for, so a plain run goes on even if the renderer
  // can't be used.
  if (options.painter != nullptr && drawing_asked && !options.painter->ready(&why)) {
    if (options.pdf) return "--pdf: " + why;
    if (!options.font.empty()) return "--font: " + why;
    if (options.send != SendChoice::automatic) return "--send: " + why;
    // The text path takes its paper from the same table, which the module holds.
    return "--paper: " + why;
  }
  if (options.painter == nullptr) {
    if (options.pdf) return "--pdf: this pagetwin was built without its sheet renderer";
    if (!options.font.empty()) return "--font: this pagetwin was built without its sheet renderer";
    if (!options.paper.empty()) return "--paper: this pagetwin was built without its sheet renderer";
    if (options.send == SendChoice::pdf || options.send == SendChoice::raster)
      return "--send: this pagetwin was built without its sheet renderer";
    // Without a painter, --send=text and automatic still pass.
    return {};
  }
  // The painter is non-null here and has reported ready, since naming a paper counts in
  // drawing_asked.
  if (!options.paper.empty() && !options.painter->paper(options.paper))
    return "--paper=" + options.paper + ": not a paper size CUPS knows (as in letter, a4, legal, na_letter_8.5x11in)";
  return {};
}

}  // namespace pagetwin
