// Printing the two page files: the printer, its paper path, what will be printed,
// the fronts, the turning of the stack, the backs. Every window is the program's
// own; every way out leaves the page files as they were written.
#pragma once

#include <optional>

#include "print/print_request.h"
#include "print/print_service.h"
#include "screen/screen_context.h"

namespace pagetwin {

enum class PrintEnd {
  skipped,      // Esc before the fronts, or no printer: nothing printed
  failed,       // a message said why a pass is missing
  fronts_only,  // Esc at the turning of the stack
  done,         // every pass printed
};

// Runs the whole print flow; the screen is as before when it returns.
PrintEnd print_page_files(ScreenContext& s, PrintService& service, const PrintRequest& request);

// Whether the print server answers and knows the printer the request names (or any
// printer, when it names none); when not, the flow's own message says so and waits
// for a key. The run asks before it writes the page files.
bool printer_on_offer(ScreenContext& s, PrintService& service, const PrintRequest& request);
// The lines a sheet may be made to hold: 8 an inch at the most, or the text gets
// too small to read.
inline constexpr double max_lpi = 8;

// The options that put one 66-line page on one sheet of `media` at `pitch`: lpi=6,
// no top margin, a bottom margin of what lies below 11 inches, and side margins
// that centre the 8 inches of a line. Where every page ends with a formfeed, the
// sheet need hold only the longest page (`longest_page` lines): on a sheet shorter
// than that at 6 lines an inch the lines are set closer, up to max_lpi. Empty when
// the page does not fit.
std::optional<JobOptions> sheet_options(const Media& media, int pitch, bool formfeeds, int longest_page = 66);

}  // namespace pagetwin
