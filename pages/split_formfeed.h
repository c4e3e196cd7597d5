// The formfeed layout: the input's own formfeeds end its pages. Each line holding a
// formfeed is a break line that belongs either at the end of the page it closes or
// at the start of the page that follows. On paper a formfeed ends a sheet, so the
// page files carry one formfeed at the end of every page and none elsewhere at a
// page boundary (the rule in split_formfeed.cpp); every other byte is written as read.
#pragma once

#include <string_view>

#include "pages/split_frame.h"

namespace pagetwin {

enum class BreakLineKind {
  none,      // no formfeed in the line
  leading,   // the formfeed stands at or near the start: the line opens the next page
  trailing,  // the formfeed follows text: the line closes its page
};

// Where a line's first formfeed puts it: trailing when at least two of the
// characters before it are other than space, tab, line feed and formfeed.
BreakLineKind classify_break_line(std::string_view line);

// The page loop of the formfeed layout, inside the splitter's frame.
LoopEnd write_formfeed_pages(SplitFrame& f);

}  // namespace pagetwin
