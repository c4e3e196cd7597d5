/*
 * Turns the codes and arguments that getopt_long returns into PrintOptions fields, one option per
 * call, then checks the set as a whole. A refused value yields a one-line message, if the caller
 * gave a place for it. The check across options must wait until all are read, since --copies may
 * come before --print.
 */
#include "print/print_options.h"

#include <charconv>
#include <cstring>

namespace pagetwin {

OptionTaken take_print_option(int code, const char* argument, PrintOptions& options, std::string* message) {
  const std::string_view value = argument != nullptr ? argument : "";
  const auto bad = [message](std::string text) {
    if (message != nullptr) *message = std::move(text);
    return OptionTaken::bad;
  };
  switch (code) {
    case print_option_code:
      // A bare --print has a null argument and leaves the destination empty.
      if (argument != nullptr && value.empty()) return bad("--print= needs a printer's name");
      options.print = true;
      options.destination = std::string(value);
      return OptionTaken::taken;
    case paper_path_option_code: {
      bool old_form = false;
      options.paper_path = parse_paper_path(value, &old_form);
      if (!options.paper_path)
        return bad("--paper-path=" + std::string(value) +
                   ": expected TRAY,OUTPUT[,TURN], as in tray-down,output-up or tray-up,output-down,turned");
      // A repeated option replaces the earlier one, so its note must go too.
      options.note.clear();
      if (old_form)
        options.note = "--paper-path=" + std::string(value) +
                       " is the old form, read as --paper-path=" + paper_path_text(*options.paper_path) +
                       " (TRAY: tray-down|tray-up, OUTPUT: " +
                       "output-down|output-up, TURN: upright|turned); the old form goes in the next release";
      return OptionTaken::taken;
    }
    case copies_option_code: {
      int n = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
      // For 12x from_chars yields 12 without an error; only the end test refuses it.
      if (error != std::errc() || end != value.data() + value.size() || n < 1 || n > max_copies)
        return bad("--copies=" + std::string(value) + ": expected a number from 1 to " + std::to_string(max_copies));
      options.copies = n;
      return OptionTaken::taken;
    }
    default: return OptionTaken::other;
  }
}

std::string print_options_problem(const PrintOptions& options) {
  if (options.print) return {};
  if (options.paper_path) return "--paper-path is for printing: use it with --print";
  // An explicit --copies=1 equals the default and passes.
  if (options.copies != 1) return "--copies is for printing: use it with --print";
  return {};
}

}  // namespace pagetwin
