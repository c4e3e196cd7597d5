/*
 * Builds command lines as text for the user to run in a shell; nothing here runs them.
 * shell_word() quotes the names that come from outside, such as the printer, directory, paper,
 * font and titles, and reprint_command() adds an option only where the request calls for it.
 * restart_hint() picks the CUPS commands from the queue's state.
 */
#include "print/reprint_command.h"

namespace pagetwin {

std::string shell_word(const std::string& word) {
  if (!word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                              "._/+-=:,@%") == std::string::npos)
    return word;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped one and
  // opens them again: it's becomes 'it'\''s'. An empty word becomes '', which still counts as an
  // argument.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string reprint_command(const PrintRequest& request, const std::string& printer, Pass pass) {
  std::string command = "pagetwin --reprint=" + shell_word(printer);
  if (!request.output_dir.empty()) command += " --output-dir=" + shell_word(request.output_dir);
  if (request.paper_path) command += " --paper-path=" + paper_path_text(*request.paper_path);
  if (request.copies > 1) command += " --copies=" + std::to_string(request.copies);
  // What was sent, so that the missing pass matches the one printed.
  constexpr const char* send_words[] = {"auto", "pdf", "raster", "text"};
  // The value indexes the table, so its words must stand in the enum's order.
  if (request.send != SendChoice::automatic)
    command += std::string(" --send=") + send_words[static_cast<int>(request.send)];
  if (!request.paper.empty()) command += " --paper=" + shell_word(request.paper);
  if (!request.font.empty()) command += " --font=" + shell_word(request.font);
  if (request.sheets != SheetRange{}) command += " --sheets=" + sheet_range_text(request.sheets);
  if (pass == Pass::backs) command += " --side=backs";
  // Missing fronts of a request for both sides get no --side, so both passes are printed again.
  if (pass == Pass::fronts && request.sides == Sides::fronts) command += " --side=fronts";
  command += " " + shell_word(request.title);
  for (const PagePair& pair : request.later_pairs) command += " " + shell_word(pair.title);
  return command;
}

std::string restart_hint(const std::string& printer, const PrinterState& state) {
  const std::string name = shell_word(printer);
  if (state.rejecting && state.disabled) return "cupsenable " + name + "; cupsaccept " + name + " start it again.";
  if (state.rejecting) return "cupsaccept " + name + " lets it take jobs again.";
  return "cupsenable " + name + " starts it again.";
}

}  // namespace pagetwin
