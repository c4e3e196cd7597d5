// Printing the two page files: the printer, its paper path, what will be printed,
// the fronts, the turning of the stack, the backs. Every window is the program's
// own; every way out leaves the page files as they were written.
#pragma once

#include <optional>

#include "print/print_request.h"
#include "print/print_service.h"
#include "print/sheet_geometry.h"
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

}  // namespace pagetwin
