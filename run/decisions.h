// What the run decides about its input, step by step, and the rules it decides by:
// the same in the full-screen run and in batch mode.
#pragma once

#include <optional>
#include <string>

#include "pages/analysis.h"
#include "pages/split.h"

namespace pagetwin {

// What the options ask of the page files, in both modes.
struct PageFileOptions {
  std::string output_dir;  // where the page files go; empty: beside the input
  bool replace = false;    // existing page files are emptied first instead of appended to
  bool formfeeds = false;  // each page of layouts 1 and 2 ends with a formfeed
  // --layout: the layout chosen in place of the sample's verdict; empty: auto.
  std::optional<Layout> layout{};
  // --name: what the page files of standard input or a pipe are named after.
  std::string name = "STDIN";
};

// Printed lines are 8 inches wide: 80, 96 or 136 columns at the pitches advised.
inline constexpr int line_inches = 8;
inline constexpr int widest_pitch = 17;
constexpr size_t columns_at(int pitch) { return static_cast<size_t>(pitch) * line_inches; }

// What the advice after the split rests on: the sample alone, or a line written
// wider than the sample's pitch holds, which a smaller pitch fits (no line is
// written wider than the widest pitch holds).
enum class AdviceKind { sample, wider_line };

struct PitchAdvice {
  int pitch = 10;
  AdviceKind kind = AdviceKind::sample;
  LineWidths widths;  // of the lines written; empty for the sample's advice
};

// What the run decided about its input, step by step.
struct RunDecisions {
  std::string typed_name;  // the input as opened: the first argument as typed, "-" as standard input's path
  std::string page_name;   // what the page files are named after: typed_name, or --name for a pipe or "-"
  bool no_text = false;    // the input holds no text to print: nothing to split
  std::optional<ControlZCut> control_z_cut;  // a Ctrl-Z that ends the input before its last text
  int line_length_class = 0;                 // 1 to 4; 0: no sample analysed
  int gutter_width = 0;
  FormfeedVerdict formfeed_verdict = FormfeedVerdict::none;
  bool blank_line_verdict = false;
  Layout layout = Layout::none;
  bool layout_chosen = false;  // by --layout, not by the verdict
  int lines_per_page = numbered_text_lines;
  std::string gutter;  // what the splitter puts in front of odd-page lines
  SplitOutcome split;  // how the page writing went, when the layout asked for it
  PitchAdvice advice;  // the pitch advised after the split, and what it rests on
};

// Whether the name the user gave is standard input: "-", or one of the names the
// system gives it.
inline bool names_standard_input(const std::string& typed) {
  return typed == "-" || typed == "/dev/stdin" || typed == "/dev/fd/0" || typed == "/proc/self/fd/0";
}

// Opens the input the user named ("-": standard input, at `stdin_path`) and notes
// its names in `run`; false, with the system's `reason`, when it cannot be opened.
bool open_input(LineReader& input, const std::string& typed, const std::string& stdin_path,
                const PageFileOptions& options, RunDecisions& run, std::string* reason);

// The line-length class of the sample's longest length, and the gutter it gives.
void decide_line_class(RunDecisions& run, int longest);

// The layout that the verdicts ask for, and its page length; the blank-line verdict
// counts only when the sample holds no formfeed.
void decide_layout(RunDecisions& run);

// The layout --layout chose, in place of the verdicts, and its page length.
void choose_layout(RunDecisions& run, Layout chosen);

// The pitch that fits every line written (`written`, null when no page files were
// written), and never one larger than the sample's class advises.
PitchAdvice advise_pitch(int line_length_class, const LineWidths* written);

// Where a Ctrl-Z cut the input, and what it left out, in the words of both modes.
std::string control_z_words(const ControlZCut& cut);
// What the page files of a split that ended early kept of it, as a clause: "the page
// files keep whole pages of this run: 3 odd, 2 even", or that they could not be cut
// back to them.
std::string kept_words(const PageEnds::Kept& kept);

// What the splitter is asked to do with the decisions and the options.
SplitRequest split_request(const RunDecisions& run, const PageFileOptions& options);

}  // namespace pagetwin
