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
inline constexpr int16_t turn_edge_row = 11, turn_sheets_row = 12, turn_blank_row = 13, turn_turned_row = 14,
                         turn_col = 3;
// Which edge goes in first, and which way the printed sides face: the line says it
// of the pages the user sees, or says that they face down.
inline constexpr const char* tops_first = "The tops of the pages go in first";
inline constexpr const char* bottoms_first = "Turn it round end to end too: the bottoms of the pages go in first.";
inline constexpr const char* printed_sides_down = "the printed sides face down.";
inline constexpr const char* printed_sides_up = "the printed sides face up.";

// The end of a print whose finished stack must be turned over to be read; the row
// that names its first page is written when it opens.
inline constexpr ScreenTable finished_turn_over_screen = make_table({
    {1, 3, "The pages are printed. Take the stack out and turn it over like"},
    {3, 3, "pages follow in order."},
    {5, 3, "Press any key to continue..."},
});
inline constexpr int16_t finished_page_row = 2;
inline constexpr MessageWindow finished_turn_over_window{bordered, 7, 5, 70, 7, &finished_turn_over_screen};
static_assert(table_fits(finished_turn_over_screen, 70, 7));

// The first-use question: the nine choices stand together in the table, the
// picture of the test after them. The eight paper paths' lines are written when the
// menu opens, from the paper-path words' table (paper_path_dialogue.cpp): the four
// whose backs come out upright first, then the four that turn them.
inline constexpr ScreenTable paper_path_menu_screen =
    make_table(1, 9,
               {
                   {1, 2, "Pagetwin does not know yet how paper goes through"},
                   {4, 3, "", 1},
                   {5, 3, "", 2},
                   {6, 3, "", 3},
                   {7, 3, "", 4},
                   {8, 3, "", 5},
                   {9, 3, "", 6},
                   {10, 3, "", 7},
                   {11, 3, "", 8},
                   {13, 3, "I don't know: print a one-sheet test to find out", 9},
                   {3, 2, "Backs upside down: a sheet put back tops first gets its back on its head."},
                   {15, 8, cp437<"╔═══════╗──► ▓ 1 ▓  then, put back in,  ▓ 2 ▓">},
                   {16, 8, cp437<"╚═══════╝    a sheet with a large 1 and a 2 behind">},
                   {18, 2, "Enter chooses, Esc skips printing."},
               });
inline constexpr int16_t menu_printer_row = 2, menu_printer_col = 4;
inline constexpr MessageWindow paper_path_menu_window{bordered, 1, 2, 76, 20, &paper_path_menu_screen};
static_assert(table_fits(paper_path_menu_screen, 76, 20));

// Asked first where the printer can print both sides itself: its duplex unit, or
// the stack turned by hand (for a duplex unit that jams).
inline constexpr ScreenTable sides_menu_screen =
    make_table(1, 2,
               {
                   {1, 2, "This printer can print both sides of a sheet itself."},
                   {3, 3, "This printer prints both sides itself", 1},
                   {5, 3, "Turn the stack by hand (the duplex unit jams, say)", 2},
                   {7, 2, "Enter chooses, Esc skips printing."},
               });
inline constexpr MessageWindow sides_menu_window{bordered, 6, 10, 58, 8, &sides_menu_screen};
static_assert(table_fits(sides_menu_screen, 58, 8));

// The one-sheet test: the sheet marked and loaded, what the 1 shows, the sheet put
// back, what the 2 shows. Every question has its picture.
inline constexpr ScreenTable test_load_screen = make_table({
    {1, 3, "The one-sheet test. Put one sheet alone into the paper tray,"},
    {2, 3, "with a pencil cross on the side that faces up:"},
    {4, 6, cp437<"╔═══════╗◄──  ░░ X ░░  the cross on top">},
    {6, 3, "Any key prints a large 1 on it, Esc stops."},
});
inline constexpr MessageWindow test_load_window{bordered, 7, 8, 64, 8, &test_load_screen};
static_assert(table_fits(test_load_screen, 64, 8));

inline constexpr ScreenTable test_side_screen =
    make_table(1, 2,
               {
                   {1, 2, "Where is the 1 on the sheet that came out?"},
                   {3, 3, "On the side with the cross: it faced up in the tray", 1},
                   {5, 3, "On the other side: it faced down in the tray", 2},
                   {7, 5, cp437<"▓ 1 ▓ X   same side          ▓ 1 ▓   X on the other side">},
                   {9, 2, "Enter chooses, Esc skips printing."},
               });
inline constexpr MessageWindow test_side_window{bordered, 5, 6, 66, 11, &test_side_screen};
static_assert(table_fits(test_side_screen, 66, 11));

inline constexpr ScreenTable test_output_screen =
    make_table(1, 2,
               {
                   {1, 2, "How did the sheet land when it came out?"},
                   {3, 3, "Face down: the 1 underneath, the blank side on top", 1},
                   {5, 3, "Face up: the 1 on top", 2},
                   {7, 5, cp437<"──► ░░░░░  the 1 below          ──► ▓ 1 ▓  the 1 on top">},
                   {9, 2, "Enter chooses, Esc skips printing."},
               });
inline constexpr MessageWindow test_output_window{bordered, 5, 6, 66, 11, &test_output_screen};
static_assert(table_fits(test_output_screen, 66, 11));

inline constexpr ScreenTable test_reload_screen = make_table({
    {1, 3, "Now put the sheet back into the paper tray, alone:"},
    {4, 6, cp437<"╔═══════╗◄──  ▲ top of the 1 first">},
    {6, 3, "Any key prints a large 2 on its back, Esc stops."},
});
inline constexpr int16_t test_reload_row = 2;
inline constexpr const char* test_reload_one_up = "the 1 facing up, the top of the 1 going in first.";
inline constexpr const char* test_reload_one_down = "the 1 facing down, the top of the 1 going in first.";
inline constexpr MessageWindow test_reload_window{bordered, 7, 8, 64, 8, &test_reload_screen};
static_assert(table_fits(test_reload_screen, 64, 8));

inline constexpr ScreenTable test_answer_screen =
    make_table(1, 3,
               {
                   {1, 2, "Turn the sheet over like the page of a book. How is the 2?"},
                   {3, 3, "Upright: the 2 stands as the 1 did", 1},
                   {5, 3, "Upside down: the 2 stands on its head", 2},
                   {7, 3, "The 2 is on the same side as the 1: print the test again", 3},
                   {9, 5, cp437<"▓ 1 ▓ ▲  ──►  ▓ 2 ▓ ▲  upright        ▓ 2 ▓ ▼  upside down">},
                   {11, 2, "Enter chooses, Esc skips printing."},
               });
inline constexpr MessageWindow test_answer_window{bordered, 4, 6, 66, 13, &test_answer_screen};
static_assert(table_fits(test_answer_screen, 66, 13));

// What will be printed: two sheets drawn in miniature on the left, the facts beside.
inline constexpr ScreenTable summary_screen = make_table({
    {1, 52, "Printer:"},
    {4, 52, "Paper:"},
    {5, 52, "Pitch:"},
    {6, 52, "Sheets:"},
    {7, 52, "Pages:"},
    {9, 52, "Paper path:"},
    {16, 52, "right: its back."},
    {20, 52, "Esc skips printing."},
});
inline constexpr int16_t summary_printer_row = 2, summary_value_col = 60, summary_path_row = 10, summary_raw_row = 17;
inline constexpr int16_t summary_sheet_row = 15;  // "Left: front of sheet N,"
inline constexpr int16_t summary_front_col = 1, summary_back_col = 26, summary_text_col = 52;
inline constexpr MessageWindow summary_window{bordered, 0, 0, 78, 22, &summary_screen};
inline constexpr const char* summary_title = " Ready to print ";

// The job's progress: what, where and how far, the printer's own words, and when
// the printer cannot be reached, what to do; Esc cancels.
inline constexpr ScreenTable progress_screen = make_table({
    {9, 3, "Esc cancels the job."},
});
inline constexpr int16_t progress_what_row = 1, progress_where_row = 2, progress_state_row = 3, progress_col = 3;
// The advice's command may take two rows.
inline constexpr int16_t progress_words_row = 4, progress_reasons_row = 5, progress_advice_row = 6;
inline constexpr MessageWindow progress_window{bordered, 6, 0, 78, 10, &progress_screen};
inline constexpr const char* progress_title = " Printing ";

// While the server is asked for the printer, which may take as long as its limit:
// what is asked for on the first row, and Esc to give it up.
inline constexpr int16_t asking_row = 1, asking_col = 3;
inline constexpr ScreenTable asking_screen = make_table({{2, 3, "Esc stops the asking."}});
inline constexpr MessageWindow asking_window{bordered, 9, 12, 56, 4, &asking_screen};
inline constexpr const char* asking_for_printers = "the print server for its printers";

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

// After the backs: whether every sheet came out right, or from which one (and of
// which copy) to print again. The typed number stands on the answer row, what was
// wrong with it on the row below.
inline constexpr ScreenTable sheets_right_screen = make_table({
    {1, 3, "Did every sheet come out right?"},
    {3, 3, "Enter: yes, every sheet."},
    {4, 3, "A sheet jammed or came out wrong: type its number (sheet N"},
    {5, 3, "carries pages 2N-1 and 2N) and press Enter. Pagetwin prints"},
    {6, 3, "from that sheet to the end of its copy again, both sides."},
});
inline constexpr int16_t sheets_right_answer_row = 8, sheets_right_note_row = 9, sheets_right_col = 3;
inline constexpr MessageWindow sheets_right_window{bordered, 6, 8, 64, 11, &sheets_right_screen};
static_assert(table_fits(sheets_right_screen, 64, 11));

// The jam recovery's first step, before the sheets are printed again; its first row
// names them and its fourth the paper to load.
inline constexpr ScreenTable jam_clear_screen = make_table({
    {3, 3, "First take the finished sheets out of the printer and set them"},
    {4, 3, "aside, the wrong ones with them; load no printed sheet."},
    {7, 3, "Any key prints their fronts, Esc stops."},
});
inline constexpr int16_t jam_what_row = 1, jam_paper_row = 5, jam_col = 3;
inline constexpr MessageWindow jam_clear_window{bordered, 6, 6, 68, 9, &jam_clear_screen};
static_assert(table_fits(jam_clear_screen, 68, 9));

// Its last step: where the sheets printed again go in the stack set aside. Every
// row but the last is written when it opens.
inline constexpr ScreenTable jam_place_screen = make_table({
    {8, 3, "Press any key to continue..."},
});
inline constexpr int16_t jam_place_first_row = 1;
inline constexpr MessageWindow jam_place_window{bordered, 6, 6, 68, 10, &jam_place_screen};
static_assert(table_fits(jam_place_screen, 68, 10));

// Messages: a first line, then the name of the printer or file, the server's or the
// system's reason, and which pass is missing.
inline constexpr int16_t message_name_row = 2, message_reason_row = 3, message_pass_row = 5, message_col = 3;
inline constexpr int16_t message_recovery_row = 6;  // the command that prints a missing pass
// Every message has the same shape: its first line, the rows above, an optional
// line of its own on the missing-pass row, and the key to go on.
consteval ScreenTable message_screen(const char* first, const char* fifth = nullptr) {
  if (fifth == nullptr) return make_table({{1, 3, first}, {7, 3, "Press any key to continue..."}});
  return make_table({{1, 3, first}, {message_pass_row, 3, fifth}, {7, 3, "Press any key to continue..."}});
}
inline constexpr ScreenTable no_printer_screen =
    message_screen("No printer: no print server answers, or it knows none.");
inline constexpr ScreenTable unknown_printer_screen = message_screen("The print server knows no printer of this name:");
inline constexpr ScreenTable printer_stopped_screen = message_screen("The printer is stopped, or takes no jobs now:");
inline constexpr ScreenTable server_lost_screen = message_screen("The print server stopped answering about the job:");
inline constexpr ScreenTable job_refused_screen = message_screen("The print server did not take the job:");
inline constexpr ScreenTable job_cancelled_screen = message_screen("The job was cancelled before it was printed:");
inline constexpr ScreenTable job_aborted_screen = message_screen("The printer gave up the job:");
inline constexpr ScreenTable short_paper_screen = message_screen("The paper is shorter than the 11 inches of a page:");
inline constexpr ScreenTable long_page_screen =
    message_screen("A page is longer than a sheet holds at 8 lines an inch:");
inline constexpr const char* raw_long_page_remedy = "Split with --layout=numbered, or use a queue not raw.";
inline constexpr ScreenTable raw_long_page_screen =
    message_screen("A raw queue cannot set the lines of a long page closer:", raw_long_page_remedy);
inline constexpr ScreenTable page_file_unreadable_screen = message_screen("A page file couldn't be read for printing:");
inline constexpr ScreenTable pdf_failed_screen = message_screen("The sheets couldn't be written as PDF:");
inline constexpr ScreenTable no_duplex_screen =
    message_screen("The printer does not print both sides itself:", "The stack is turned by hand instead.");
inline constexpr ScreenTable settings_damaged_screen = message_screen(
    "The printer settings file is damaged or unreadable:", "Pagetwin asks again how paper goes through the printer.");
inline constexpr ScreenTable settings_not_saved_screen =
    message_screen("The printer settings couldn't be saved:", "Printing goes on; Pagetwin will ask again next time.");

consteval MessageWindow message_at(const ScreenTable* table) { return MessageWindow{exploding, 7, 9, 60, 8, table}; }
inline constexpr MessageWindow no_printer_window = message_at(&no_printer_screen);
inline constexpr MessageWindow unknown_printer_window = message_at(&unknown_printer_screen);
inline constexpr MessageWindow printer_stopped_window = message_at(&printer_stopped_screen);
inline constexpr MessageWindow server_lost_window = message_at(&server_lost_screen);
inline constexpr MessageWindow job_refused_window = message_at(&job_refused_screen);
inline constexpr MessageWindow job_cancelled_window = message_at(&job_cancelled_screen);
inline constexpr MessageWindow job_aborted_window = message_at(&job_aborted_screen);
inline constexpr MessageWindow short_paper_window = message_at(&short_paper_screen);
inline constexpr const char* short_paper_advice = "Pages ending in formfeeds would fit: use --formfeeds.";
inline constexpr MessageWindow long_page_window = message_at(&long_page_screen);
inline constexpr MessageWindow raw_long_page_window = message_at(&raw_long_page_screen);
inline constexpr MessageWindow page_file_unreadable_window = message_at(&page_file_unreadable_screen);
inline constexpr MessageWindow no_duplex_window = message_at(&no_duplex_screen);
inline constexpr MessageWindow pdf_failed_window = message_at(&pdf_failed_screen);
inline constexpr MessageWindow settings_damaged_window = message_at(&settings_damaged_screen);
inline constexpr MessageWindow settings_not_saved_window = message_at(&settings_not_saved_screen);

// Every text fits its window, and every window but the summary (whose bottom border
// alone gives way to the status line) stands whole on a terminal of 24 rows: its
// bottom border on row 22 at the lowest.
consteval bool fits(const MessageWindow& w, int col, const char* text) {
  return col + static_cast<int>(text_length(text)) <= w.width;
}
consteval bool whole_at_24_rows(const MessageWindow& w) { return w.row + w.height + 1 <= 22; }
static_assert(fits(turn_over_window, turn_col, bottoms_first) &&
              fits(as_it_is_window, turn_col, "The tops of the pages go in first; the printed sides face down."));
static_assert(fits(turn_over_window, turn_col, "The printer prints the backs turned round."));
static_assert(fits(test_reload_window, turn_col, test_reload_one_up) &&
              fits(test_reload_window, turn_col, test_reload_one_down));
static_assert(fits(short_paper_window, message_col + 1, short_paper_advice));  // messages keep a cell free
static_assert(whole_at_24_rows(turn_over_window) && whole_at_24_rows(as_it_is_window) &&
              whole_at_24_rows(finished_turn_over_window) && whole_at_24_rows(paper_path_menu_window) &&
              whole_at_24_rows(test_load_window) && whole_at_24_rows(test_side_window) &&
              whole_at_24_rows(test_output_window) && whole_at_24_rows(test_reload_window) &&
              whole_at_24_rows(test_answer_window) && whole_at_24_rows(progress_window) &&
              whole_at_24_rows(short_paper_window) && whole_at_24_rows(long_page_window) &&
              whole_at_24_rows(sheets_right_window) && whole_at_24_rows(jam_clear_window) &&
              whole_at_24_rows(jam_place_window));
static_assert(fits(raw_long_page_window, message_col + 1, raw_long_page_remedy));

}  // namespace pagetwin::print_screens
