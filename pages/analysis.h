// The sample analysis: the sample is read once, then measured for its longest line
// and searched for formfeeds and for blank lines at 66-line intervals. The verdicts
// are functions of the sample alone; the windows the run shows around them are
// opened by the functions that take the screen context.
#pragma once

#include <optional>
#include <string>

#include "pages/sample.h"
#include "platform/dos_file.h"
#include "screen/screen_context.h"

namespace pagetwin {

enum class FormfeedVerdict { none = 0, too_few = 1, enough = 2 };

// Fills the sample from the open input, in its loading window: the longest line
// length (0 for an empty file), or -1 when memory for a line ran out (the lines
// before it stay).
int load_sample(ScreenContext& s, DosTextReader& input, Sample& sample);

// The line-length class 1 to 4 of the longest length.
int classify_line_length(int length);

// A string of `width` spaces; one space for any width below 2.
std::string make_gutter(int width);

// Formfeeds in entries 1 onward, up to the first empty entry: none, fewer than one
// for every 66 lines examined, or enough.
FormfeedVerdict formfeed_verdict(const Sample& sample);
// The same behind its checking window, which stays in the message slot.
FormfeedVerdict count_formfeeds(ScreenContext& s, const Sample& sample);

// 1 when the line holds a character other than space, tab, formfeed, line feed and NUL.
int line_has_text(const std::optional<std::string>& line);

// Where a Ctrl-Z ends the input's text early: its line (counted by line feeds from
// 1) and the bytes after it that are left out.
struct ControlZCut {
  long line = 0;
  long long bytes_left_out = 0;
};

// The Ctrl-Z that ends the file at `path` as DOS text, when more than Ctrl-Z bytes,
// carriage returns, line feeds and blanks follow it; empty otherwise, and when the
// file cannot be read.
std::optional<ControlZCut> find_control_z_cut(const std::string& path);

// True when each of the four 66-line blocks ends in two blank lines.
bool blank_line_verdict(const Sample& sample);
// The same behind its checking window, which stays in the message slot.
bool has_blank_line_pages(ScreenContext& s, const Sample& sample);

}  // namespace pagetwin
