// The settings file: each printer's paper path on a line of its own, as
// "NAME TRAY,OUTPUT,TURN" or "NAME duplex" (lines of the older
// "NAME FRONTS,BACKS,BLANK[,TURN]" are read too), with comment lines starting with '#'. It is
// rewritten whole through a temporary file and a rename, so a reader never sees it
// half written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "print/printer_model.h"

namespace pagetwin {

struct SettingsLine {
  std::string text;     // the line as it stands, without its line feed
  std::string printer;  // empty for comments, blank and damaged lines
  std::optional<PaperPath> path;
  bool duplex = false;  // "NAME duplex": the printer prints both sides itself
  bool damaged = false;
  std::string named;  // a damaged line's first word: the printer it was for
};

struct PrinterSettings {
  std::vector<SettingsLine> lines;
  bool readable = true;   // false: the file exists but could not be read
  int first_damaged = 0;  // line number (from 1) of the first damaged line; 0: none
  std::string problem;    // why the file could not be read, or what is wrong on that line

  bool damaged() const { return !readable || first_damaged != 0; }
  std::optional<PaperPath> find(const std::string& printer) const;
  // Whether the printer's line says it prints both sides itself.
  bool duplex(const std::string& printer) const;
  // The number (from 1) of a damaged line that names the printer; 0: none.
  int damaged_line_of(const std::string& printer) const;
  // Sets the printer's line in the new form, keeping every other line; the
  // printer's own damaged lines are kept as comments so that nothing the user wrote
  // is lost, other printers' are left as they are.
  void set(const std::string& printer, const PaperPath& path);
  // Sets the printer's line to "NAME duplex", as set() does.
  void set_duplex(const std::string& printer);

 private:
  void replace_line(const SettingsLine& line);
};

// What is wrong with the damaged line `number`, for the user.
std::string damaged_line_problem(int number);

// $XDG_CONFIG_HOME/pagetwin/printers, or ~/.config/pagetwin/printers when that is
// unset, empty or not an absolute path. Empty when neither gives a place.
std::string settings_file_path(const char* xdg_config_home, const char* home);

// Reads the file; a missing file is an empty one.
PrinterSettings read_printer_settings(const std::string& path);
// Writes the settings through a temporary file in the same directory, creating the
// directory when needed. False with the system's reason.
bool write_printer_settings(const std::string& path, const PrinterSettings& settings, std::string* error);

}  // namespace pagetwin
