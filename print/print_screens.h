// The fixed texts and pictures of printing's windows, one source line per screen
// line, with the place and size of each window.
#pragma once

#include "print/cp437_text.h"
#include "screen/screen_table.h"

namespace pagetwin::print_screens {

using enum WindowStyle;

// The turning of the stack, in two pictures: turned over (the backs go out in the
// order the fronts did) or put back as it is (the backs go out reversed).
inline constexpr ScreenTable turn_over_screen = make_table({
    {1, 3, "The fronts are printed. Now the stack goes back in for the backs:"},
    {3, 5, cp437<"╔═════════╗                             ╔═════════╗">},
    {4, 5, cp437<"║ printer ╟──►  ░░░░░░░░░░              ║ printer ║◄──  ▓▓▓▓▓▓▓▓▓▓">},
    {5, 5, cp437<"╚═════════╝     ▓▓▓▓▓▓▓▓▓▓   turn it    ╚═════════╝     ░░░░░░░░░░">},
    {6, 5, cp437<"                as it came    over ─┐                 first sheet">},
    {7, 5, cp437<"                out          ◄──────┘                 on top">},
    {9, 3, "Take the stack out, turn it over like the page of a book and put"},
    {10, 3, "it back into the paper tray: the sheet printed first goes first."},
    {16, 3, "Any key prints the backs, Esc stops."},
});
inline constexpr ScreenTable as_it_is_screen = make_table({
    {1, 3, "The fronts are printed. Now the stack goes back in for the backs:"},
    {3, 5, cp437<"╔═════════╗                             ╔═════════╗">},
    {4, 5, cp437<"║ printer ╟──►  ▓▓▓▓▓▓▓▓▓▓              ║ printer ║◄──  ▓▓▓▓▓▓▓▓▓▓">},
    {5, 5, cp437<"╚═════════╝     ░░░░░░░░░░  ─────────►  ╚═════════╝     ░░░░░░░░░░">},
    {6, 5, cp437<"                as it came   just as                  last sheet">},
    {7, 5, cp437<"                out          it is                    on top">},
    {9, 3, "Take the stack out and put it back into the paper tray as it"},
    {10, 3, "came out, without turning it over: the last sheet goes first."},
    {16, 3, "Any key prints the backs, Esc stops."},
});
inline constexpr MessageWindow turn_over_window{bordered, 2, 2, 74, 17, &turn_over_screen};
inline constexpr MessageWindow as_it_is_window{bordered, 2, 2, 74, 17, &as_it_is_screen};
inline constexpr int16_t turn_sheets_row = 12, turn_blank_row = 13, turn_turned_row = 14, turn_col = 3;

// The first-use question: the four choices stand together in the table, their
// pictures after them.
inline constexpr ScreenTable paper_path_menu_screen = make_table(1, 4, {
    {1, 2, "Pagetwin does not know yet how paper goes through"},
    {3, 3, "Sheets come out face down (most laser printers)", 1},
    {7, 3, "Sheets come out face up, the last page on top", 2},
    {11, 3, "Face up, and the backs came out upside down before", 3},
    {15, 3, "I don't know: print a one-sheet test to find out", 4},
    {4, 8, cp437<"╔═══════╗──► ░░░░  turn the stack over">},
    {5, 8, cp437<"╚═══════╝    ▓▓▓▓  for the backs">},
    {8, 8, cp437<"╔═══════╗──► ▓▓▓▓  put it back as it is, a blank">},
    {9, 8, cp437<"╚═══════╝    ░░░░  back for an odd page count">},
    {12, 8, cp437<"╔═══════╗──► ▓▓▓▓  as it is, and the printer">},
    {13, 8, cp437<"╚═══════╝    ░░░░  turns the backs round">},
    {16, 8, cp437<"╔═══════╗──► ▓ 1 ▓  then, put back in,  ▓ 2 ▓">},
    {17, 8, cp437<"╚═══════╝    a sheet with a large 1 and a 2 behind">},
    {19, 2, "Enter chooses, Esc skips printing."},
});
inline constexpr int16_t menu_printer_row = 2, menu_printer_col = 4;
inline constexpr MessageWindow paper_path_menu_window{bordered, 1, 4, 70, 20, &paper_path_menu_screen};
static_assert(table_fits(paper_path_menu_screen, 70, 20));

// The one-sheet test: reloading the sheet, then what came out.
inline constexpr ScreenTable test_reload_screen = make_table({
    {1, 3, "The test sheet with the 1 is printed."},
    {3, 3, "Take it out and put it back into the paper tray the way"},
    {4, 3, "you would put back a printed stack for its backs."},
    {5, 3, "Remember whether it came out face up or face down."},
    {7, 3, "Any key prints the 2, Esc stops."},
});
inline constexpr MessageWindow test_reload_window{bordered, 7, 10, 60, 8, &test_reload_screen};

inline constexpr ScreenTable test_answer_screen = make_table(1, 5, {
    {1, 2, "What came out of the printer?"},
    {3, 3, "The 1 came out face down; the 2 stands upright behind it", 1},
    {5, 3, "The 1 came out face down; the 2 is upside down", 2},
    {7, 3, "The 1 came out face up; the 2 stands upright behind it", 3},
    {9, 3, "The 1 came out face up; the 2 is upside down", 4},
    {11, 3, "The 2 is on the same side as the 1: print the test again", 5},
    {13, 5, cp437<"▓ 1 ▓ ▲  ──►  ▓ 2 ▓ ▲  upright        ▓ 2 ▓ ▼  upside down">},
    {15, 2, "Enter chooses, Esc skips printing."},
});
inline constexpr MessageWindow test_answer_window{bordered, 3, 6, 66, 16, &test_answer_screen};
static_assert(table_fits(test_answer_screen, 66, 16));

// What will be printed: two sheets drawn in miniature on the left, the facts beside.
inline constexpr ScreenTable summary_screen = make_table({
    {1, 52, "Printer:"},
    {4, 52, "Paper:"},
    {5, 52, "Pitch:"},
    {6, 52, "Sheets:"},
    {7, 52, "Pages:"},
    {9, 52, "Paper path:"},
    {15, 52, "Left: front of sheet 1,"},
    {16, 52, "right: its back."},
    {19, 52, "Enter prints the fronts."},
    {20, 52, "Esc skips printing."},
});
inline constexpr int16_t summary_printer_row = 2, summary_value_col = 60, summary_path_row = 10;
inline constexpr int16_t summary_front_col = 1, summary_back_col = 26, summary_text_col = 52;
inline constexpr MessageWindow summary_window{bordered, 0, 0, 78, 22, &summary_screen};
inline constexpr const char* summary_title = " Ready to print ";

// The job's progress: what, where and how far; Esc cancels.
inline constexpr ScreenTable progress_screen = make_table({
    {5, 3, "Esc cancels the job."},
});
inline constexpr int16_t progress_what_row = 1, progress_where_row = 2, progress_state_row = 3, progress_col = 3;
inline constexpr MessageWindow progress_window{bordered, 8, 11, 56, 6, &progress_screen};
inline constexpr const char* progress_title = " Printing ";

// The destination menu's fixed lines; the printers go between them. A longer list
// scrolls within the rows that keep the window off the status line and whole on a
// terminal of 24 rows (its bottom border on row 22).
inline constexpr const char* destination_question = "Print on which printer?";
inline constexpr const char* destination_keys = "Enter chooses, Esc skips printing.";
inline constexpr int destination_menu_row = 4, destination_menu_col = 16, destination_menu_width = 46;
inline constexpr int destination_first_row = 3, destination_text_col = 4;
inline constexpr int max_menu_destinations = 11;
// The window's inside is the printers' rows and six more; its border lies around it.
static_assert(destination_menu_row + 1 + max_menu_destinations + 6 <= 22);

// Messages: a first line, then the name of the printer or file, the server's or the
// system's reason, and which pass is missing.
inline constexpr int16_t message_name_row = 2, message_reason_row = 3, message_pass_row = 5, message_col = 3;
// Every message has the same shape: its first line, the rows above, an optional
// line of its own on the missing-pass row, and the key to go on.
consteval ScreenTable message_screen(const char* first, const char* fifth = nullptr) {
  if (fifth == nullptr) return make_table({{1, 3, first}, {7, 3, "Press any key to continue..."}});
  return make_table({{1, 3, first}, {message_pass_row, 3, fifth}, {7, 3, "Press any key to continue..."}});
}
inline constexpr ScreenTable no_printer_screen = message_screen("No printer: no print server answers, or it knows none.");
inline constexpr ScreenTable unknown_printer_screen = message_screen("The print server knows no printer of this name:");
inline constexpr ScreenTable printer_stopped_screen = message_screen("The printer is stopped, or takes no jobs now:");
inline constexpr ScreenTable server_lost_screen = message_screen("The print server stopped answering about the job:");
inline constexpr ScreenTable job_refused_screen = message_screen("The print server did not take the job:");
inline constexpr ScreenTable job_cancelled_screen = message_screen("The job was cancelled before it was printed:");
inline constexpr ScreenTable job_aborted_screen = message_screen("The printer gave up the job:");
inline constexpr ScreenTable short_paper_screen = message_screen("The paper is shorter than the 11 inches of a page:");
inline constexpr ScreenTable page_file_unreadable_screen = message_screen("A page file couldn't be read for printing:");
inline constexpr ScreenTable settings_damaged_screen = message_screen(
    "The printer settings file is damaged or unreadable:", "Pagetwin asks again how paper goes through the printer.");
inline constexpr ScreenTable settings_not_saved_screen = message_screen(
    "The printer settings couldn't be saved:", "Printing goes on; Pagetwin will ask again next time.");

consteval MessageWindow message_at(const ScreenTable* table) { return MessageWindow{exploding, 7, 9, 60, 8, table}; }
inline constexpr MessageWindow no_printer_window = message_at(&no_printer_screen);
inline constexpr MessageWindow unknown_printer_window = message_at(&unknown_printer_screen);
inline constexpr MessageWindow printer_stopped_window = message_at(&printer_stopped_screen);
inline constexpr MessageWindow server_lost_window = message_at(&server_lost_screen);
inline constexpr MessageWindow job_refused_window = message_at(&job_refused_screen);
inline constexpr MessageWindow job_cancelled_window = message_at(&job_cancelled_screen);
inline constexpr MessageWindow job_aborted_window = message_at(&job_aborted_screen);
inline constexpr MessageWindow short_paper_window = message_at(&short_paper_screen);
inline constexpr MessageWindow page_file_unreadable_window = message_at(&page_file_unreadable_screen);
inline constexpr MessageWindow settings_damaged_window = message_at(&settings_damaged_screen);
inline constexpr MessageWindow settings_not_saved_window = message_at(&settings_not_saved_screen);

}  // namespace pagetwin::print_screens
