// The sample analysis: the sample is read once, then measured for its longest line
// and searched for formfeeds and for blank lines at 66-line intervals. The verdicts
// are functions of the sample alone; the windows the run shows around them are the
// run's own.
#pragma once

#include <optional>
#include <stop_token>
#include <string>

#include "pages/sample.h"
#include "pages/work_observer.h"
#include "platform/fault_plan.h"
#include "platform/line_reader.h"

namespace pagetwin {

enum class FormfeedVerdict { none = 0, too_few = 1, enough = 2 };

// Fills the sample from the open input: the longest line length (0 for an empty
// file), or -1 when memory for a line ran out (the lines before it stay). `faults`
// is a test's plan for the lines' copies.
int load_sample(LineReader& input, Sample& sample, FaultPlan* faults = nullptr);
// Ends the sample's reading and gives its read error, or 0. A pipe read whole so
// far stays open, to be split again from its first byte; a file is closed.
int end_sample(LineReader& input);

// A string of `width` spaces; one space for any width below 2.
std::string make_gutter(int width);

// Formfeeds in entries 1 onward, up to the first empty entry: none, fewer than one
// for every 66 lines examined, or enough.
FormfeedVerdict formfeed_verdict(const Sample& sample);

// 1 when the line holds a character other than space, tab, formfeed, line feed and NUL.
int line_has_text(const std::optional<std::string>& line);

// The Ctrl-Z that ends the file at `path` as DOS text, when more than Ctrl-Z bytes,
// carriage returns, line feeds and blanks follow it; empty otherwise, and when the
// file cannot be read, or when `stop` asks it to end before it has.
std::optional<ControlZCut> find_control_z_cut(const std::string& path, std::stop_token stop = {});

// Whether the input holds no text: no character but spaces, tabs, formfeeds, line
// feeds and NUL bytes (carriage returns and what a Ctrl-Z ends are never read), in
// the sample and, when the sample is full, in what follows it, read on from `input`
// (before end_sample) until a line with text: a file to its end, a pipe, which keeps
// what it gives until it is read again, for at most `pipe_look_ahead` bytes more
// (beyond them it is taken to hold text). Such an input would print blank sheets only.
inline constexpr size_t pipe_look_ahead = size_t{1} << 20;
bool holds_no_text(const Sample& sample, LineReader& input);

// True when each of the four 66-line blocks ends in two blank lines.
bool blank_line_verdict(const Sample& sample);

}  // namespace pagetwin
