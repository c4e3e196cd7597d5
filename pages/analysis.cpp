#include "pages/analysis.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "platform/columns.h"
#include "platform/text.h"
#include "screen/keyboard.h"

namespace pagetwin {

namespace {

constexpr ScreenTable loading_sample_screen = make_table({
    {1, 5, "Putting first 264"},
    {2, 5, "lines into memory"},
});
constexpr ScreenTable checking_formfeeds_screen = make_table({
    {1, 5, "Checking the sample"},
    {2, 5, "for formfeeds"},
});
constexpr ScreenTable checking_blank_lines_screen = make_table({
    {1, 5, "No formfeeds found."},
    {2, 5, "Checking the sample"},
    {3, 5, "for blank lines"},
});

constexpr MessageWindow loading_sample_window{window_flags::exploding, 8, 23, 30, 4, &loading_sample_screen};
constexpr MessageWindow checking_formfeeds_window{0, 8, 23, 30, 4, &checking_formfeeds_screen};
constexpr MessageWindow checking_blank_lines_window{window_flags::exploding, 8, 23, 30, 5, &checking_blank_lines_screen};

// Stores one line in entry k; false when memory for it ran out.
bool store_line(Sample& sample, int k, std::string_view line) {
  if (sample.allocations_before_failure == 0) return false;
  if (sample.allocations_before_failure > 0) --sample.allocations_before_failure;
  try {
    sample.entries[k].emplace(line);
  } catch (const std::bad_alloc&) {
    sample.entries[k].reset();
    return false;
  }
  return true;
}

}  // namespace

int sample_pitch(int line_length_class) {
  constexpr int pitches[] = {10, 12, 17, 17};  // by line-length class 1 to 4
  return pitches[std::clamp(line_length_class, 1, 4) - 1];
}

PitchAdvice advise_pitch(int line_length_class, const LineWidths* written) {
  PitchAdvice advice;
  advice.pitch = sample_pitch(line_length_class);
  if (written == nullptr || written->widest <= columns_at(advice.pitch)) return advice;
  advice.widths = *written;
  for (const int pitch : {12, widest_pitch})
    if (pitch > advice.pitch && written->widest <= columns_at(pitch)) {
      advice.pitch = pitch;
      advice.kind = AdviceKind::wider_line;
      return advice;
    }
  advice.pitch = widest_pitch;
  advice.kind = AdviceKind::folding;
  return advice;
}

int load_sample(ScreenContext& s, DosTextReader& input, Sample& sample) {
  WindowHandle& window = s.windows.message;
  window = open_screen(s.kit, loading_sample_window, s.colours);
  int longest = 0;
  std::string_view line;
  // No line after the 264th is read, so a huge input is sampled as fast as a small one.
  for (int k = 0; k < sample_size && input.read_line(line); ++k) {
    if (!store_line(sample, k, line)) {
      s.kit.wn_close(window);
      return -1;
    }
    // Measured in columns, a piece's own line feed aside: at most 131.
    const int length = static_cast<int>(std::min(line_columns(line), max_line_length));
    if (length > longest) longest = length;
  }
  s.kit.wn_close(window);
  return longest;
}

int classify_line_length(int length) {
  if (length <= 65) return 1;
  if (length <= 84) return 2;
  if (length <= 120) return 3;
  return 4;
}

std::string make_gutter(int width) { return std::string(width < 1 ? 1 : static_cast<size_t>(width), ' '); }

FormfeedVerdict formfeed_verdict(const Sample& sample) {
  // The first line is never examined; the first empty entry ends the count.
  int count = 0;
  int k = 1;
  for (; k < sample_size && sample.entries[k].has_value(); ++k)
    for (char ch : *sample.entries[k])
      if (ch == formfeed) ++count;
  if (count == 0) return FormfeedVerdict::none;
  return count < k / lines_per_block ? FormfeedVerdict::too_few : FormfeedVerdict::enough;
}

FormfeedVerdict count_formfeeds(ScreenContext& s, const Sample& sample) {
  s.windows.message = open_screen(s.kit, checking_formfeeds_window, s.colours);
  pause_seconds(s, 2);
  return formfeed_verdict(sample);
}

int line_has_text(const std::optional<std::string>& line) {
  if (!line) return 0;
  for (auto it = line->rbegin(); it != line->rend(); ++it)
    if (*it != ' ' && *it != '\t' && *it != formfeed && *it != '\n' && *it != '\0') return 1;
  return 0;
}

bool blank_line_verdict(const Sample& sample) {
  int lines_in_block = 0;
  int blank_run = 0;
  for (const auto& entry : sample.entries) {
    ++lines_in_block;
    blank_run = line_has_text(entry) ? 0 : blank_run + 1;
    if (lines_in_block == lines_per_block) {
      if (blank_run < 2) return false;
      lines_in_block = 0;
      blank_run = 0;
    }
  }
  return true;
}

bool has_blank_line_pages(ScreenContext& s, const Sample& sample) {
  s.windows.message = open_screen(s.kit, checking_blank_lines_window, s.colours);
  return blank_line_verdict(sample);
}

}  // namespace pagetwin
