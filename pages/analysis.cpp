#include "pages/analysis.h"

#include <new>
#include <string_view>

#include "run/program.h"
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
static_assert(fits(loading_sample_window) && fits(checking_formfeeds_window) && fits(checking_blank_lines_window));

constexpr char formfeed = 0x0C;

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

int load_sample(Program& p) {
  p.run.message_window = open_screen(p.kit, loading_sample_window, p.colours);
  int longest = 0;
  std::string_view line;
  // No line after the 264th is read, so a huge input is sampled as fast as a small one.
  for (int k = 0; k < sample_size && p.run.input_file.read_line(line); ++k) {
    if (!store_line(p.sample, k, line)) {
      p.kit.wn_close(p.run.message_window);
      return -1;
    }
    if (static_cast<int>(line.size()) > longest) longest = static_cast<int>(line.size());
  }
  p.kit.wn_close(p.run.message_window);
  return longest;
}

int classify_line_length(int length) {
  if (length <= 65) return 1;
  if (length <= 84) return 2;
  if (length <= 120) return 3;
  return 4;
}

std::string make_gutter(int width) { return std::string(width < 1 ? 1 : static_cast<size_t>(width), ' '); }

int count_formfeeds(Program& p) {
  p.run.message_window = open_screen(p.kit, checking_formfeeds_window, p.colours);
  pause_seconds(p, 2);
  // The first line is never examined; the first empty entry ends the count.
  int count = 0;
  int k = 1;
  for (; k < sample_size && p.sample.entries[k].has_value(); ++k)
    for (char ch : *p.sample.entries[k])
      if (ch == formfeed) ++count;
  if (count == 0) return no_formfeeds;
  return count < k / lines_per_block ? too_few_formfeeds : enough_formfeeds;
}

int line_has_text(const std::optional<std::string>& line) {
  if (!line) return 0;
  for (auto it = line->rbegin(); it != line->rend(); ++it)
    if (*it != ' ' && *it != '\t' && *it != formfeed && *it != '\n' && *it != '\0') return 1;
  return 0;
}

int has_blank_line_pages(Program& p) {
  p.run.message_window = open_screen(p.kit, checking_blank_lines_window, p.colours);
  int lines_in_block = 0;
  int blank_run = 0;
  for (const auto& entry : p.sample.entries) {
    ++lines_in_block;
    blank_run = line_has_text(entry) ? 0 : blank_run + 1;
    if (lines_in_block == lines_per_block) {
      if (blank_run < 2) return 0;
      lines_in_block = 0;
      blank_run = 0;
    }
  }
  return 1;
}

}  // namespace pagetwin
