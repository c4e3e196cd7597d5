#include "run/decisions.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "run/line_classes.h"

namespace pagetwin {

namespace {

// Whether `path` names a terminal; opened without waiting and without becoming the
// controlling terminal, and closed at once.
bool is_terminal(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool terminal = isatty(fd) != 0;
  ::close(fd);
  return terminal;
}

}  // namespace

bool open_input(LineReader& input, const std::string& typed, const std::string& stdin_path,
                const PageFileOptions& options, RunDecisions& run, std::string* reason) {
  const std::string& path = names_standard_input(typed) ? stdin_path : typed;
  // Standard input left on the terminal: the text must come from a file or a pipe.
  if (names_standard_input(typed) && is_terminal(path)) {
    if (reason != nullptr) *reason = "standard input is a terminal, not a file or pipe";
    return false;
  }
  if (!input.open(path, reason)) return false;
  run.typed_name = path;
  // Page files never go beside a pipe or into /dev or /proc (/dev/stdin redirected
  // from a file), but into the current directory or the output directory.
  const bool named_by_option =
      typed == "-" || input.is_pipe() || path.starts_with("/dev/") || path.starts_with("/proc/");
  run.page_name = named_by_option ? options.name : path;
  return true;
}

void decide_line_class(RunDecisions& run, int longest) {
  run.line_length_class = classify_line_length(longest);
  run.gutter_width = line_class(run.line_length_class).gutter_width;
  // Class 4 has width 0 and leaves the gutter empty, which the batch report words as no gutter.
  if (run.gutter_width != 0) run.gutter = make_gutter(run.gutter_width);
}

void decide_layout(RunDecisions& run) {
  if (run.formfeed_verdict == FormfeedVerdict::too_few) {
    run.layout = Layout::none;
  } else if (run.formfeed_verdict == FormfeedVerdict::enough) {
    run.layout = Layout::formfeeds;
  } else if (run.blank_line_verdict) {
    run.layout = Layout::fixed;
  } else {
    run.layout = Layout::numbered;
    run.lines_per_page = numbered_text_lines;
  }
}

void choose_layout(RunDecisions& run, Layout chosen) {
  // A choice of none becomes numbered, so a chosen layout always leads to a split.
  run.layout = chosen == Layout::none ? Layout::numbered : chosen;
  run.layout_chosen = true;
  if (run.layout == Layout::numbered) run.lines_per_page = numbered_text_lines;
}

PitchAdvice advise_pitch(int line_length_class, const LineWidths* written) {
  PitchAdvice advice;
  const int sample_pitch = line_class(line_length_class).pitch;
  advice.pitch = sample_pitch;
  if (written == nullptr || sample_pitch == widest_pitch || written->widest <= columns_at(sample_pitch)) return advice;
  // No line is written wider than the widest pitch holds, gutter included: the split
  // writes a longer one in pieces. So a smaller pitch always fits.
  advice.widths = *written;
  advice.kind = AdviceKind::wider_line;
  advice.pitch = widest_pitch;
  for (const LineClass& c : line_classes)
    if (c.pitch > sample_pitch && written->widest <= columns_at(c.pitch)) {
      advice.pitch = c.pitch;
      break;
    }
  return advice;
}

SplitRequest split_request(const RunDecisions& run, const PageFileOptions& options) {
  SplitRequest request{run.typed_name,     run.gutter,      run.layout,       run.lines_per_page,
                       options.output_dir, options.replace, options.formfeeds};
  request.page_name = run.page_name;
  return request;
}

std::string kept_words(const PageEnds::Kept& kept) {
  // Page counts are told only when the cut succeeded.
  if (kept.cut_error != 0)
    return std::string("the page files could not be cut back to whole pages (") + std::strerror(kept.cut_error) +
           ") and may end inside a page";
  return "the page files keep whole pages of this run: " + std::to_string(kept.odd_pages) + " odd, " +
         std::to_string(kept.even_pages) + " even";
}

std::string control_z_words(const ControlZCut& cut) {
  return "In line " + std::to_string(cut.line) + "; " + std::to_string(cut.bytes_left_out) +
         (cut.bytes_left_out == 1 ? " byte after it is left out." : " bytes after it are left out.");
}

}  // namespace pagetwin
