// The command-line options of printing, for the program's getopt_long parser:
// --print[=DEST], --paper-path=duplex|TRAY,OUTPUT[,TURN], --copies=N, and what is
// sent: --send=auto|pdf|raster|text, --paper=NAME, --font=PATTERN, --pdf.
#pragma once

#include <getopt.h>

#include <array>
#include <optional>
#include <string>

#include "print/document_choice.h"
#include "print/printer_model.h"
#include "print/sheet_range.h"
#include "print/sheet_stream.h"

namespace pagetwin {

struct PrintOptions {
  bool print = false;
  std::string destination;  // empty: the default printer, or a menu of them
  int copies = 1;
  std::optional<PaperPath> paper_path;
  bool duplex = false;                      // --paper-path=duplex: the printer prints both sides itself
  bool reprint = false;                     // --reprint[=DEST]: the page files of FILE printed again, not split
  SheetRange sheets;                        // --sheets=RANGE, with --reprint
  Sides sides = Sides::both;                // --side=fronts|backs|both, with --reprint
  std::string note;                         // a line for the user before the run, as for an option in its old form
  SendChoice send = SendChoice::automatic;  // --send
  std::string paper;                        // --paper=NAME; empty: the printer's own
  std::string font;                         // --font=PATTERN; empty: the renderer's face
  bool pdf = false;                         // --pdf: the drawn sheets beside the page files
  // Not an option: the program's sheet renderer, where it was built with one.
  const SheetPainter* painter = nullptr;
};

// getopt_long's codes for the three options: above every character.
inline constexpr int print_option_code = 0x1100;
inline constexpr int paper_path_option_code = 0x1101;
inline constexpr int copies_option_code = 0x1102;
inline constexpr int reprint_option_code = 0x1103;
inline constexpr int sheets_option_code = 0x1104;
inline constexpr int side_option_code = 0x1105;
inline constexpr int send_option_code = 0x1106;
inline constexpr int paper_option_code = 0x1107;
inline constexpr int font_option_code = 0x1108;
inline constexpr int pdf_option_code = 0x1109;
inline constexpr int max_copies = 999;

// The entries for the parser's option table (which adds its own end entry).
inline constexpr std::array<option, 10> print_long_options = {{
    {"print", optional_argument, nullptr, print_option_code},
    {"paper-path", required_argument, nullptr, paper_path_option_code},
    {"copies", required_argument, nullptr, copies_option_code},
    {"reprint", optional_argument, nullptr, reprint_option_code},
    {"sheets", required_argument, nullptr, sheets_option_code},
    {"side", required_argument, nullptr, side_option_code},
    {"send", required_argument, nullptr, send_option_code},
    {"paper", required_argument, nullptr, paper_option_code},
    {"font", required_argument, nullptr, font_option_code},
    {"pdf", no_argument, nullptr, pdf_option_code},
}};

enum class OptionTaken {
  other,  // not one of printing's options
  taken,
  bad,  // `message` says why, in one line
};

// Takes what getopt_long returned for one of these options.
OptionTaken take_print_option(int code, const char* argument, PrintOptions& options, std::string* message);

// Checks the options as a whole once all are read: --paper-path and --copies
// without --print are refused, and --send too. Empty when they are fine.
std::string print_options_problem(const PrintOptions& options);

// Checks the options of drawn sheets once the painter is known: --pdf, --font,
// --paper and a forced drawing need one, and --paper a size it knows. Empty when
// they are fine.
std::string sheet_options_problem(const PrintOptions& options);

}  // namespace pagetwin
