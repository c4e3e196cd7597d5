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

// The print pitch that the sample's line-length class 1 to 4 advises: 10, 12 or 17.
int sample_pitch(int line_length_class);

// Printed lines are 8 inches wide: 80, 96 or 136 columns at the pitches advised.
inline constexpr int line_inches = 8;
inline constexpr int widest_pitch = 17;
constexpr size_t columns_at(int pitch) { return static_cast<size_t>(pitch) * line_inches; }

// What the advice after the split rests on: the sample alone, a line written wider
// than the sample's pitch holds (which a smaller pitch fits), or lines that fold at
// every pitch.
enum class AdviceKind { sample, wider_line, folding };

struct PitchAdvice {
  int pitch = 10;
  AdviceKind kind = AdviceKind::sample;
  LineWidths widths;  // of the lines written; empty for the sample's advice
};

// The pitch that fits every line written (`written`, null when no page files were
// written), and never one larger than the sample's class advises.
PitchAdvice advise_pitch(int line_length_class, const LineWidths* written);

// A string of `width` spaces; one space for any width below 2.
std::string make_gutter(int width);

// Formfeeds in entries 1 onward, up to the first empty entry: none, fewer than one
// for every 66 lines examined, or enough.
FormfeedVerdict formfeed_verdict(const Sample& sample);
// The same behind its checking window, which stays in the message slot.
FormfeedVerdict count_formfeeds(ScreenContext& s, const Sample& sample);

// 1 when the line holds a character other than space, tab, formfeed, line feed and NUL.
int line_has_text(const std::optional<std::string>& line);

// True when each of the four 66-line blocks ends in two blank lines.
bool blank_line_verdict(const Sample& sample);
// The same behind its checking window, which stays in the message slot.
bool has_blank_line_pages(ScreenContext& s, const Sample& sample);

}  // namespace pagetwin
