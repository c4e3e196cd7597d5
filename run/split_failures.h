// The failure catalogue: one row for every way the page files can fail to be
// written whole, holding all that is said about it. The full-screen run shows the
// row's message window, with the file's name on the row under its first line and
// the system's reason below that; batch mode prints the row's clause after the
// name it is about, and ends with the row's status. Every row is checked when it
// compiles: its lines fit its window, the name and the reason have their rows, and
// its clause asks only for what an outcome holds.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pages/split.h"
#include "run/batch.h"
#include "screen/screen_context.h"
#include "screen/screen_table.h"

namespace pagetwin {

// Whom a failure's batch line names before its clause.
enum class FailureSubject {
  input,        // the input as typed
  failed_file,  // the file the failure is about
};

// Where every failure's message window stands: only its height differs.
inline constexpr uint16_t failure_window_row = 7, failure_window_col = 11, failure_window_width = 56;
// The name's row and column inside the window, and the reason's row under it.
inline constexpr int16_t failure_name_row = 2, failure_reason_row = 3, failure_name_col = 5;

// The row and column of a window line with names filled in, and the digits a page
// count may take in it (a run of fewer than ten million pages).
inline constexpr int16_t failure_filled_row = 5, failure_filled_col = 3, failure_count_digits = 7;

// The columns `text` takes once every name in it is filled in with a page count.
consteval int filled_width(std::string_view text) {
  int width = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '{') {
      ++width;
      continue;
    }
    width += failure_count_digits;
    at = text.find('}', at);
  }
  return width;
}

// True when every brace in `clause` opens one of the names that batch_clause fills
// in: {file}, {input}, {reason} (as the system gave it), {clause} (the reason as a
// clause: no full stop, no capital), {odd_kept} and {even_kept} (the pages that
// each page file kept).
consteval bool clause_fills_known_names(std::string_view clause) {
  for (size_t at = clause.find('{'); at != std::string_view::npos; at = clause.find('{', at + 1)) {
    const std::string_view rest = clause.substr(at);
    if (!rest.starts_with("{file}") && !rest.starts_with("{input}") && !rest.starts_with("{reason}") &&
        !rest.starts_with("{clause}") && !rest.starts_with("{odd_kept}") && !rest.starts_with("{even_kept}"))
      return false;
  }
  return true;
}

struct FailureEntry {
  consteval FailureEntry(SplitFailure f, ExitStatus status, uint16_t h, const ScreenTable& table, bool reason,
                         std::string_view after, FailureSubject who, std::string_view clause,
                         std::string_view filled = {})
      : failure(f),
        batch_status(status),
        height(h),
        lines(table),
        with_reason(reason),
        after_name(after),
        subject(who),
        batch_clause(clause),
        filled_line(filled) {
    if (!table_fits(lines, failure_window_width, height)) throw "a line of the table lies outside its window";
    // Room for the rows its name and its reason take, and for a few characters of
    // the name before what follows it.
    if ((with_reason ? failure_reason_row : failure_name_row) >= height) throw "no row for the name or the reason";
    if (failure_name_col + static_cast<int>(after_name.size()) + 10 >= failure_window_width)
      throw "no room for the name";
    if (!clause_fills_known_names(batch_clause)) throw "the clause asks for a name it is not given";
    if (!clause_fills_known_names(filled_line)) throw "the filled line asks for a name it is not given";
    // Inside the border, once its page counts are filled in.
    if (!filled_line.empty() &&
        (failure_filled_row >= height || failure_filled_col + filled_width(filled_line) > failure_window_width - 2))
      throw "the filled line lies outside its window";
  }

  SplitFailure failure;
  ExitStatus batch_status;      // batch mode's exit status for the failure
  uint16_t height;              // the message window's inside height
  ScreenTable lines;            // the message window's fixed lines
  bool with_reason;             // the reason is shown on the row under the name
  std::string_view after_name;  // what follows the name on its row
  FailureSubject subject;
  std::string_view batch_clause;  // batch mode's words after "NAME: "
  std::string_view filled_line;   // a window line with the outcome's names filled in, or none
};

// The row of `failure`; never called with SplitFailure::none, which has none.
const FailureEntry& failure_entry(SplitFailure failure);

// Shows the message window of the outcome's failure in the message slot, with the
// failed file's name (its end, when it is long) and the reason, waits for any key,
// and closes it.
void show_split_failure(ScreenContext& s, const SplitOutcome& outcome);

// Batch mode's error for the outcome's failure of the input `input`: the name it is
// about, and the catalogue's clause with the outcome's names and reason filled in.
struct FailureLine {
  std::string subject;
  std::string clause;
};
FailureLine failure_line(const SplitOutcome& outcome, const std::string& input);

}  // namespace pagetwin
