// --pdf: the drawn sheets of the page files beside them, NAME.1ST.pdf and
// NAME.2ND.pdf, one page a sheet in page order, for printing from another machine
// or a look in any PDF viewer before printing.
#pragma once

#include <string>

#include "print/print_options.h"
#include "screen/screen_context.h"

namespace pagetwin {

// Draws both page files as PDF on the paper of --paper (Letter where none is
// named), a quarter of an inch from every edge, at `pitch`; pages end at formfeeds
// where `formfeeds`, else every 66 lines. Empty when both were written; else the
// reason, and neither PDF is left half written.
std::string write_sheet_pdfs(const PrintOptions& options, const std::string& odd_file, const std::string& even_file,
                             int pitch, bool formfeeds);

// The same for the full-screen run: a failure is shown in a message that waits for a key.
void write_sheet_pdfs_shown(ScreenContext& s, const PrintOptions& options, const std::string& odd_file,
                            const std::string& even_file, int pitch, bool formfeeds);

}  // namespace pagetwin
