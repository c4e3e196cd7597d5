/*
 * Turns a failed split into words, either as a message window on the screen or as an error line
 * for batch mode. Both paths look up one catalogue row by the failure's number, then fill in the
 * names, the reason and the page counts that the outcome carries. A row holds the window's fixed
 * lines as they are, while its batch clause and its optional filled line are templates with names
 * in braces. A row that is misplaced, doesn't fit its window or asks for an unknown name stops the
 * build, so the filling code relies on well-formed templates.
 */
#include "run/split_failures.h"

#include <cerrno>
#include <cstring>

#include "run/work_screens.h"
#include "screen/keyboard.h"

namespace pagetwin {

namespace {

// These names stand in for bare arguments of a row, and the using lines spare each row its enum
// prefixes, so a row reads without the constructor at hand.
constexpr bool with_reason = true, without_reason = false;
using enum SplitFailure;
using enum ExitStatus;
constexpr FailureSubject about_input = FailureSubject::input, about_file = FailureSubject::failed_file;

// clang-format off
constexpr std::array catalogue = {
    FailureEntry{cannot_reopen, cannot_read_input, 7, make_table({
        {1, 3, "The file to print couldn't be opened again:"},
        {5, 3, "No page files were written."},
        {6, 3, "Press any key to continue..."},
    }), with_reason, {}, about_input,
        "cannot be opened again: {reason}; nothing was written"},
    FailureEntry{cannot_read, cannot_read_input, 7, make_table({
        {1, 3, "The file to print couldn't be read to its end:"},
        {5, 3, "The page files are incomplete."},
        {6, 3, "Press any key to continue..."},
    }), with_reason, {}, about_input,
        "cannot be read to its end: {reason}; the page files are incomplete"},
    FailureEntry{input_is_page_file, page_files_failed, 6, make_table({
        {1, 3, "The file to print is itself one of the page files:"},
        {3, 3, "Pagetwin will not append to the file it is reading."},
        {5, 3, "Press any key to continue..."},
    }), without_reason, {}, about_input,
        "is itself one of its page files, {file}; nothing was written"},
    FailureEntry{page_files_are_one, page_files_failed, 6, make_table({
        {1, 3, "The two page files are one and the same file:"},
        {3, 3, "Pagetwin will not write both halves into it."},
        {5, 3, "Press any key to continue..."},
    }), without_reason, {}, about_file,
        "the two page files are one and the same file; nothing was written for {input}"},
    FailureEntry{cannot_open_page_file, page_files_failed, 7, make_table({
        {1, 3, "A page file couldn't be opened or created:"},
        {5, 3, "No pages were written."},
        {6, 3, "Press any key to continue..."},
    }), with_reason, {}, about_file,
        "the page file cannot be opened or created: {reason}; nothing was written for {input}"},
    FailureEntry{cannot_write, page_files_failed, 7, make_table({
        {1, 3, "A page file couldn't be written:"},
        {6, 3, "Press any key to continue..."},
    }), with_reason, {}, about_file,
        "the page file cannot be written: {reason}; the page files of {input} keep whole pages, {odd_kept} odd "
        "and {even_kept} even",
        "They keep whole pages: {odd_kept} odd, {even_kept} even."},
    FailureEntry{page_file_not_plain, page_files_failed, 7, make_table({
        {1, 3, "A page file's name is not a plain file:"},
        {5, 3, "No pages were written."},
        {6, 3, "Press any key to continue..."},
    }), with_reason, {}, about_file,
        "the page file's name is not a plain file: {clause}; nothing was written for {input}"},
    FailureEntry{page_file_busy, page_files_failed, 7, make_table({
        {1, 3, "A page file is in use:"},
        {4, 3, "Let that run finish, then start this one again."},
        {5, 3, "No pages were written."},
        {6, 3, "Press any key to continue..."},
    }), without_reason, " is being written by another run.", about_file,
        "the page file is being written by another run; nothing was written for {input}"},
    FailureEntry{page_file_cut_short, page_files_failed, 7, make_table({
        {1, 3, "A page file was cut short, or ends inside a page:"},
        {5, 3, "No pages were written; --replace starts it afresh."},
        {6, 3, "Press any key to continue..."},
    }), with_reason, {}, about_file,
        "the page file was cut short, or ends inside a page: {clause}; nothing was written for {input} "
        "(--replace starts it afresh)"},
    FailureEntry{input_changed, cannot_read_input, 7, make_table({
        {1, 3, "The file to print changed while it was split:"},
        {5, 3, "The page files may not match the file."},
        {6, 3, "Press any key to continue..."},
    }), with_reason, {}, about_input,
        "changed while it was split: {clause}; the page files may not match it"},
    FailureEntry{cannot_read_sample, cannot_read_input, 7, make_table({
        {1, 3, "The file to print couldn't be read:"},
        {5, 3, "No page files were written."},
        {6, 3, "Press any key to continue..."},
    }), with_reason, {}, about_input,
        "cannot be read: {reason}; nothing was written"},
    FailureEntry{page_files_unpaired, page_files_failed, 7, make_table({
        {1, 3, "The page files do not pair:"},
        {5, 3, "No pages were written; --replace starts them afresh."},
        {6, 3, "Press any key to continue..."},
    }), with_reason, {}, about_file,
        "the page files do not pair: {clause}; nothing was written for {input} (--replace starts them afresh)"},
    FailureEntry{cannot_cut_back, page_files_failed, 7, make_table({
        {1, 3, "A page file couldn't be written, nor cut back:"},
        {5, 3, "The page files may end inside a page."},
        {6, 3, "Press any key to continue..."},
    }), with_reason, {}, about_file,
        "the page file cannot be written, nor cut back to whole pages: {reason}; the page files of {input} "
        "may end inside a page (--replace starts them afresh)"},
};
// clang-format on

// Row i tells of the failure numbered i + 1, so every failure has its row, once.
constexpr bool every_failure_in_its_row() {
  for (size_t i = 0; i < catalogue.size(); ++i)
    if (static_cast<size_t>(catalogue[i].failure) != i + 1) return false;
  // The loop alone would not notice a failure added at the end of the enum without a row. With the
  // 13 rows here, end_of_failures has to be 14.
  return static_cast<size_t>(SplitFailure::end_of_failures) == catalogue.size() + 1;
}
// failure_entry indexes by number and doesn't search, so two swapped rows would report one failure
// in the words of the other.
static_assert(every_failure_in_its_row());

// A long name keeps its end, where the file's own name stands.
std::string shown_name(std::string_view name, int room) {
  if (static_cast<int>(name.size()) <= room) return std::string(name);
  // The dots take 3 of the `room` bytes: a 30-byte name with room 17 keeps its last 14. `room`
  // must be at least 3, or the cast would make a huge count; the FailureEntry check on after_name
  // keeps it at 10 or more.
  return "..." + std::string(name.substr(name.size() - static_cast<size_t>(room - 3)));
}

// A reason that the message gives as a sentence ("It is a FIFO."), as a clause of an
// error line ("it is a FIFO").
std::string as_clause(std::string sentence) {
  if (!sentence.empty() && sentence.back() == '.') sentence.pop_back();
  // A capital is lowered only before a small letter, so an opening acronym keeps its form: "It is
  // a FIFO" becomes "it is a FIFO", but "FIFO found" stays.
  if (sentence.size() > 1 && sentence[0] >= 'A' && sentence[0] <= 'Z' && sentence[1] >= 'a' && sentence[1] <= 'z')
    sentence[0] = static_cast<char>(sentence[0] - 'A' + 'a');
  return sentence;
}

// `text` with the outcome's names filled in (see clause_fills_known_names).
std::string filled_in(std::string_view text, const SplitOutcome& outcome, const std::string& input) {
  // Values go straight to `out` and are not scanned again, so a brace inside a file's name is
  // copied as it stands.
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const size_t open = text.find('{', at);
    // With no brace left, `open` is npos and the count exceeds what remains, so substr gives the
    // whole tail before the loop ends.
    out.append(text.substr(at, open - at));
    if (open == std::string_view::npos) break;
    // The compile-time check on each row guarantees the closing brace. Without one, `close` would
    // be npos, `close + 1` would wrap to 0 and the loop would start the text over for ever.
    const size_t close = text.find('}', open);
    const std::string_view name = text.substr(open + 1, close - open - 1);
    // The last branch stands for {clause}, the one name left of the six that
    // clause_fills_known_names admits. A name added there needs its own branch here, or it would
    // print the reason.
    out += name == "file"        ? outcome.failed_file
           : name == "input"     ? input
           : name == "reason"    ? outcome.reason
           : name == "odd_kept"  ? std::to_string(outcome.kept.odd_pages)
           : name == "even_kept" ? std::to_string(outcome.kept.even_pages)
                                 : as_clause(outcome.reason);
    at = close + 1;
  }
  return out;
}

// A folder that takes no new file: the remedy is another folder for the page files.
bool folder_refused(const SplitOutcome& outcome) {
  // The outcome gives the reason as text, not as an error number, so it is compared with
  // strerror's wording. The hint appears only when the reason is exactly that text, with nothing
  // added.
  return outcome.failure == SplitFailure::cannot_open_page_file &&
         (outcome.reason == std::strerror(EACCES) || outcome.reason == std::strerror(EROFS) ||
          outcome.reason == std::strerror(EPERM));
}
// These texts lie outside the catalogue, so no compile-time check measures them. The sentence
// takes 50 columns from column 3 of a window 56 wide, which leaves little room for a longer one.
constexpr const char* other_folder_sentence = "-o DIR (--output-dir) puts them in another folder.";
constexpr const char* other_folder_clause = " (-o DIR, --output-dir=DIR, writes them into another folder)";

}  // namespace

const FailureEntry& failure_entry(SplitFailure failure) {
  // SplitFailure::none has no row; it reads the first rather than outside the table.
  const size_t row = static_cast<size_t>(failure);
  // Failures count from 1 and rows from 0, so number 6, cannot_write, reads row 5. A number past
  // the table also falls back to the first row.
  return catalogue[row >= 1 && row <= catalogue.size() ? row - 1 : 0];
}

void show_split_failure(ScreenContext& s, const SplitOutcome& outcome) {
  const FailureEntry& e = failure_entry(outcome.failure);
  // A reference to the shared message slot, not a copy: the new handle overwrites what the slot
  // held, so an earlier message window has to be closed before this call.
  WindowHandle& w = s.windows.message;
  w = open_screen(s.kit, WindowStyle::exploding, failure_window_row, failure_window_col, failure_window_width, e.height,
                  s.colours.window_attr, s.colours.border_attr, e.lines);
  // Without a suffix the name gets 56 - 5 - 1 = 50 columns. The suffix of page_file_busy takes 33
  // of them and leaves 17.
  const int room = failure_window_width - failure_name_col - 1 - static_cast<int>(e.after_name.size());
  s.kit.wn_puts(w, failure_name_row, failure_name_col, shown_name(outcome.failed_file, room).append(e.after_name));
  // Rows without a reason may use this row for fixed text, as page_files_are_one does, and a
  // reason would overwrite it.
  if (e.with_reason) s.kit.wn_puts(w, failure_reason_row, failure_name_col, outcome.reason);
  // Only cannot_open_page_file gets this far, and its table leaves row 4 free.
  if (folder_refused(outcome)) s.kit.wn_puts(w, failure_reason_row + 1, failure_filled_col, other_folder_sentence);
  // No input name is at hand, so {input} would come out blank here. The width check counts every
  // name as 7 digits, so a filled line should ask for page counts only.
  if (!e.filled_line.empty())
    s.kit.wn_puts(w, failure_filled_row, failure_filled_col, filled_in(e.filled_line, outcome, {}));
  wait_key(s);
  close_window(s.kit, w);
}

// For example, a page file a.odd refused with "Permission denied" for input a.txt gives the
// subject "a.odd" and a clause that starts "the page file cannot be opened or created: Permission
// denied; nothing was written for a.txt", followed by the hint about another folder.
FailureLine failure_line(const SplitOutcome& outcome, const std::string& input) {
  const FailureEntry& e = failure_entry(outcome.failure);
  FailureLine line{e.subject == FailureSubject::input ? input : outcome.failed_file, {}};
  line.clause = filled_in(e.batch_clause, outcome, input);
  if (folder_refused(outcome)) line.clause += other_folder_clause;
  return line;
}

}  // namespace pagetwin
