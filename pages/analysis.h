// The sample analysis: the sample is read once, then measured for its longest line
// and searched for formfeeds and for blank lines at 66-line intervals.
#pragma once

#include <optional>
#include <string>

namespace pagetwin {

struct Program;

enum FormfeedVerdict : int { no_formfeeds = 0, too_few_formfeeds = 1, enough_formfeeds = 2 };

// Fills the sample from the run's open input: the longest line length (0 for an
// empty file), or -1 when memory for a line ran out (the lines before it stay).
int load_sample(Program& p);

// The line-length class 1 to 4 of the longest length.
int classify_line_length(int length);

// A string of `width` spaces; one space for any width below 2.
std::string make_gutter(int width);

// The formfeed verdict over entries 1 onward; leaves its window in the message slot.
int count_formfeeds(Program& p);

// 1 when the line holds a character other than space, tab, formfeed, line feed and NUL.
int line_has_text(const std::optional<std::string>& line);

// 1 when each of the four 66-line blocks ends in two blank lines; leaves its window open.
int has_blank_line_pages(Program& p);

}  // namespace pagetwin
