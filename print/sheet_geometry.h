// The sheet's geometry: the job options that put one page of the page files on one
// sheet of the printer's paper (pitch, lines an inch, margins).
#pragma once

#include <optional>
#include <string>

#include "print/print_service.h"

namespace pagetwin {

inline constexpr double points_per_inch = 72;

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

// The paper of a queue that names none (a raw queue, often): Letter, the sheet that
// the 66-line page was made for.
Media assumed_media();

// A length in points as inches for people: "11.00".
std::string inches(double points);

}  // namespace pagetwin
