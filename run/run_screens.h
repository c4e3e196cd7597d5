// The fixed texts of the run's windows, one source line per screen line, with the
// place and size of the window each is shown in.
#pragma once

#include "screen/screen_table.h"

namespace pagetwin::run_screens {

// The spacing is part of the text: the string has no column with it, so the leading blanks are
// what move it towards the middle of its line.
inline constexpr const char* status_text = "                 Press F1 for help, or ESC to end processing";
// The blank at each end keeps the name clear of whatever is drawn directly beside it.
inline constexpr const char* main_title = " Pagetwin ";

inline constexpr ScreenTable banner_screen = make_table({
    {1, 5, "P A G E T W I N"},
    {2, 5, ""},
    {4, 3, "Prints your ASCII text"},
    {5, 3, "files on both sides of"},
    {6, 3, "computer paper with"},
    {7, 3, "odd and even pages put"},
    {8, 3, "in separate files."},
});

// Each entry is row, column and text, counted within the window. Rows that are left out, such as 4
// and 6 here, are the empty lines between paragraphs.
inline constexpr ScreenTable usage_screen = make_table({
    {1, 3, "The program requires the name of an ASCII text"},
    {2, 3, "file to print.  Please re-enter the command in"},
    {3, 3, "this form:"},
    {5, 7, "PAGETWIN <filename.ext>"},
    {7, 3, "where <filename.ext> is the full name and ext-"},
    {8, 3, "ention of the file you wish to print."},
});

// The fixed text stops at row 3 because row 4 is filled at run time with the system's reason. A
// fourth line added here would collide with it.
inline constexpr ScreenTable cannot_open_screen = make_table({
    {1, 3, "The program requires the name of an ASCII text"},
    {2, 3, "file to print.  The file you specified couldn't"},
    {3, 3, "be opened."},
});
// Where the system's reason stands in the cannot-open window, and its room.
inline constexpr int cannot_open_reason_row = 4;
// The same column as the fixed lines above, so the reason lines up under them.
inline constexpr int cannot_open_reason_col = 3;
// Counted in characters: from column 3 the reason may reach column 52. This constant only states
// the limit, so the code that writes the reason has to keep to it.
inline constexpr int cannot_open_reason_room = 50;

// The sample is 264 lines, which is four pages of 66. The number is spelled out here and again in
// few_formfeeds_screen, so a different sample size means editing both texts.
inline constexpr ScreenTable loading_sample_screen = make_table({
    {1, 5, "Putting first 264"},
    {2, 5, "lines into memory"},
});

inline constexpr ScreenTable checking_formfeeds_screen = make_table({
    {1, 5, "Checking the sample"},
    {2, 5, "for formfeeds"},
});

// The first line states a result, so this screen is true only once the formfeed check has found
// none.
inline constexpr ScreenTable checking_blank_lines_screen = make_table({
    {1, 5, "No formfeeds found."},
    {2, 5, "Checking the sample"},
    {3, 5, "for blank lines"},
});

inline constexpr ScreenTable blank_pages_screen = make_table({
    {1, 2, "  The file appears to have no formfeeds in it.  It has"},
    {2, 2, "  blank lines at 66 line intervals indicating that "},
    {3, 2, "  page breaks assume a standard page length."},
    {5, 2, "  Press any key to proceed."},
});

// The 58 lines per page leave 8 of a 66-line page for the page number and spacing. The figure is
// repeated in chosen_numbered_screen, and both texts must agree with the layout that is really
// applied.
inline constexpr ScreenTable no_structure_screen = make_table({
    {1, 2, "  The file appears to be organized without either "},
    {2, 2, "  forced formfeeds, or blanks between pages.  In other"},
    {3, 2, "  words, if you printed this using a normal DOS COPY "},
    {4, 2, "  or PRINT command, it would come out in one unbroken"},
    {5, 2, "  strip, with the only possible breaks between pages "},
    {6, 2, "  decided on by your printer - and most printers do"},
    {7, 2, "  not necessarily provide those breaks."},
    {9, 2, "  Pagetwin will set 58 lines to each page and"},
    {10, 2, "  insert page numbers."},
    {12, 2, "  Press: any key to proceed."},
});

// The limit of 4 is 264 / 66: pages of exactly 66 lines would end four times in the sample, so
// fewer formfeeds point to longer pages. Unlike the screens that go on at any key, this one offers
// only ESC, and names the option to use on the next run.
inline constexpr ScreenTable few_formfeeds_screen = make_table({
    {1, 2, "  The file appears to have formfeeds in it.  This"},
    {2, 2, "  means that the page contents were decided at the"},
    {3, 2, "  time the file was created.  Unfortunately the"},
    {4, 2, "  number of formfeeds detected in the 264 line"},
    {5, 2, "  sample needs to be 4 or more, or else the file"},
    {6, 2, "  has been set up for more than 66 lines to a page"},
    {7, 2, "  and Pagetwin isn't able to cope with that at"},
    {8, 2, "  this time.  Run Pagetwin again with"},
    {9, 2, "  --layout=numbered: each formfeed then ends its page."},
    {11, 2, "                Press: ESC to quit"},
});

// The windows of a layout chosen with --layout, in place of the verdict.
inline constexpr ScreenTable chosen_fixed_screen = make_table({
    {1, 2, "  You chose 66-line pages with --layout=fixed: every"},
    {2, 2, "  66 lines of the file make a page, nothing added."},
    {4, 2, "  Press any key to proceed."},
});
inline constexpr ScreenTable chosen_numbered_screen = make_table({
    {1, 2, "  You chose numbered pages with --layout=numbered:"},
    {2, 2, "  Pagetwin will set 58 lines to each page and insert"},
    {3, 2, "  page numbers; a formfeed ends its page."},
    {5, 2, "  Press any key to proceed."},
});
inline constexpr ScreenTable chosen_formfeeds_screen = make_table({
    {1, 2, "  You chose formfeed pages with --layout=formfeeds:"},
    {2, 2, "  the file's own formfeeds end its pages."},
    {4, 2, "  Press any key to proceed."},
});

// Opens with the same words as few_formfeeds_screen but lets the run proceed, so it belongs to a
// sample with enough formfeeds.
inline constexpr ScreenTable formfeeds_screen = make_table({
    {1, 2, "  The file appears to have formfeeds in it.  This"},
    {2, 2, "  means that the page contents were decided at the"},
    {3, 2, "  time the file was created.  "},
    {5, 2, "  Press any key to proceed."},
});

// At 10 characters per inch, 65 characters take 6.5 inches of the line. The limits in the pitch
// screens are plain text, so they must be kept in step with the code that picks a screen.
inline constexpr ScreenTable pitch10_screen = make_table({
    {1, 2, "  The maximum line length found in the sample is"},
    {2, 2, "  65 or less characters.  This will look best if"},
    {3, 2, "  it is printed in 10 characters per inch or "},
    {4, 2, "  Pica style.  This is the normal style that most"},
    {5, 2, "  printers start out in when they are first turned"},
    {6, 2, "  on.  Before printing your two output files, make"},
    {7, 2, "  sure that your printer is set correctly."},
    {9, 12, "  Press any key to continue..."},
});

// The smaller pitch keeps the print about as wide as before: 83 characters at 12 per inch take
// about 6.9 inches, where 10 per inch would need 8.3.
inline constexpr ScreenTable pitch12_screen = make_table({
    {1, 2, "  The maximum line length found in the sample is"},
    {2, 2, "  greater than 65, but less than 84.  This will"},
    {3, 2, "  look best if it is printed in 12 characters"},
    {4, 2, "  per inch or Elite Style.  Set your printer to"},
    {5, 2, "  this setting before printing your two output"},
    {6, 2, "  files."},
    {8, 12, "  Press any key to continue..."},
});

// 119 characters at 17 per inch take 7 inches, again close to the width the other two pitches
// give.
inline constexpr ScreenTable pitch17_screen = make_table({
    {1, 2, "  The maximum line length found in the sample is"},
    {2, 2, "  greater than 84, but less than 120.  This will"},
    {3, 2, "  look best if it is printed in 17 characters"},
    {4, 2, "  per inch or Compressed style.  Set your printer"},
    {5, 2, "  to this setting before printing your two output"},
    {6, 2, "  files."},
    {8, 12, "  Press any key to continue..."},
});

inline constexpr ScreenTable pitch17_wide_screen = make_table({
    {1, 2, "  The maximum line length found in the sample is"},
    {2, 2, "  greater than 120 characters.  This will look"},
    {3, 2, "  reasonably good if printed in 17 characters"},
    {4, 2, "  per inch or Compressed style.  Set your printer"},
    {5, 2, "  to this setting before printing your two output"},
    {6, 2, "  files.  Providing margins at the edges will not"},
    {7, 2, "  be possible with lines of this length."},
    {9, 12, "  Press any key to continue..."},
});

// The advice when a line past the sample needs a smaller pitch; rows 3 and 4 are
// written with the line, its width and the pitch.
inline constexpr ScreenTable wider_line_screen = make_table({
    {1, 2, "  A line further on in the file is longer than any"},
    {2, 2, "  in the sample, so it needs a smaller print pitch."},
    {5, 2, "  so that every line fits on its page.  Set your"},
    {6, 2, "  printer to this setting before printing."},
    {8, 12, "  Press any key to continue..."},
});
// The first of the two rows that wider_line_screen leaves free between its rows 2 and 5.
inline constexpr int advice_detail_row = 3;
// The fixed lines also start at column 2 but carry two blanks of their own, so a detail needs the
// same two blanks to line up with them.
inline constexpr int advice_detail_col = 2;
// Formfeed pages longer than a sheet; rows 4 to 6 name the longest, the remedy, and
// for a chosen layout that no formfeed ends them within a sheet.
inline constexpr ScreenTable over_sheet_screen = make_table({
    {1, 2, "  Some pages of the file are longer than a sheet:"},
    {2, 2, "  at 6 lines per inch they run onto one more, and"},
    {3, 2, "  the fronts and backs no longer pair."},
    {8, 12, "  Press any key to continue..."},
});
// The fixed text ends at row 3 and the prompt stands at row 8, which leaves this row and the ones
// after it for the details.
inline constexpr int over_sheet_detail_row = 4;
inline constexpr ScreenTable no_text_screen = make_table({
    {1, 3, "The file holds no text: no page files were written."},
    {3, 3, "Press any key to continue..."},
});

// A later input whose page files hold an earlier input's pages of this run: they
// take one input's pages per run.
inline constexpr ScreenTable taken_page_files_screen = make_table({
    {1, 3, "These page files already took a file of this run:"},
    {5, 3, "No pages were written for this file."},
    {6, 3, "Press any key to continue..."},
});
// These rows fall in the gap the table leaves between rows 1 and 5. Column 5 indents the names by
// two from the fixed text at column 3.
inline constexpr int16_t taken_name_row = 2, taken_input_row = 3, taken_col = 5;
// From column 5, 48 characters end at column 52 of a window 56 wide. The assertions at the end do
// not cover this pair, so recheck it by hand when either number or the window changes.
inline constexpr size_t taken_room = 48;

// Only the heading is fixed; the row below it is written at run time.
inline constexpr ScreenTable control_z_screen = make_table({
    {1, 3, "A Ctrl-Z ends the file as DOS text, before its end:"},
});
// Row 2 is directly under the heading, and the window's height of 4 is sized for these two rows.
inline constexpr int16_t control_z_row = 2, control_z_col = 5;

// For example, a last page of 40 lines gets 26 empty ones. Without them the new pages would begin
// partway down a sheet and every later page break would be shifted.
inline constexpr ScreenTable lines_completed_screen = make_table({
    {1, 3, "The last page in a page file was short: empty"},
    {2, 3, "lines completed it to 66, so that this run's"},
    {3, 3, "pages start on a sheet of their own."},
    {5, 3, "Press any key to continue..."},
});

// For example, with three odd pages and two even ones, the blank page makes it three and three, so
// the next odd page and the next even page share a sheet again.
inline constexpr ScreenTable blank_page_screen = make_table({
    {1, 3, "The odd page file was one page ahead: a blank"},
    {2, 3, "page went into the even file first, so that this"},
    {3, 3, "run's pages start on a sheet of their own."},
    {5, 3, "Press any key to continue..."},
});

// The version is joined to the text by literal concatenation, so PAGETWIN_VERSION must be a macro
// that expands to a string literal; a variable or bare number would not compile.
inline constexpr ScreenTable closing_screen = make_table({
    {1, 7, "PAGETWIN"},
    {2, 0, "  Version " PAGETWIN_VERSION},
    {3, 0, "  Two-sided printing for"},
    {4, 0, "  plain text files."},
    {5, 0, "  Thank you for using it."},
});

using enum WindowStyle;

// The values are style, top row, left column, width, height and the screen shown. The screen is
// held by address, which works in a constant because the tables have static storage and last as
// long as the program.
inline constexpr MessageWindow banner_window{bordered, 5, 24, 29, 11, &banner_screen};
inline constexpr MessageWindow usage_window{exploding, 7, 14, 52, 10, &usage_screen};
// The height of 6 counts the reason in row 4, not just the three fixed lines.
inline constexpr MessageWindow cannot_open_window{exploding, 7, 13, 54, 6, &cannot_open_screen};
inline constexpr MessageWindow loading_sample_window{exploding, 8, 23, 30, 4, &loading_sample_screen};
// Same place and size as the loading window, so it covers that one exactly; the blank-line window
// after it is one row taller for its third line.
inline constexpr MessageWindow checking_formfeeds_window{bordered, 8, 23, 30, 4, &checking_formfeeds_screen};
inline constexpr MessageWindow checking_blank_lines_window{exploding, 8, 23, 30, 5, &checking_blank_lines_screen};
inline constexpr MessageWindow few_formfeeds_window{bordered, 4, 9, 60, 13, &few_formfeeds_screen};
// This window, the blank-pages one and the three for a chosen layout share one place and size,
// tall enough for a prompt in row 5.
inline constexpr MessageWindow formfeeds_window{bordered, 7, 9, 60, 7, &formfeeds_screen};
inline constexpr MessageWindow blank_pages_window{bordered, 7, 9, 60, 7, &blank_pages_screen};
inline constexpr MessageWindow chosen_fixed_window{bordered, 7, 9, 60, 7, &chosen_fixed_screen};
inline constexpr MessageWindow chosen_numbered_window{bordered, 7, 9, 60, 7, &chosen_numbered_screen};
inline constexpr MessageWindow chosen_formfeeds_window{bordered, 7, 9, 60, 7, &chosen_formfeeds_screen};
inline constexpr MessageWindow no_structure_window{bordered, 2, 9, 60, 18, &no_structure_screen};
// The pitch windows share a corner and a width; those with their prompt in row 9 are 11 high,
// those with it in row 8 are 10.
inline constexpr MessageWindow pitch10_window{bordered, 5, 10, 57, 11, &pitch10_screen};
inline constexpr MessageWindow pitch12_window{bordered, 5, 10, 57, 10, &pitch12_screen};
inline constexpr MessageWindow pitch17_window{bordered, 5, 10, 57, 10, &pitch17_screen};
inline constexpr MessageWindow pitch17_wide_window{bordered, 5, 10, 57, 11, &pitch17_wide_screen};
inline constexpr MessageWindow wider_line_window{bordered, 5, 10, 57, 10, &wider_line_screen};
inline constexpr MessageWindow over_sheet_window{bordered, 5, 10, 57, 10, &over_sheet_screen};
inline constexpr MessageWindow no_text_window{exploding, 7, 11, 56, 5, &no_text_screen};
inline constexpr MessageWindow taken_page_files_window{exploding, 7, 11, 56, 7, &taken_page_files_screen};
inline constexpr MessageWindow control_z_window{exploding, 7, 11, 56, 4, &control_z_screen};
inline constexpr MessageWindow lines_completed_window{exploding, 7, 11, 56, 7, &lines_completed_screen};
inline constexpr MessageWindow blank_page_window{exploding, 7, 11, 56, 7, &blank_page_screen};
inline constexpr MessageWindow closing_window{exploding, 7, 27, 25, 7, &closing_screen};

// Checked at compile time because the reason is not part of the table. Now 4 < 6 and 3 + 50 = 53 <
// 54; a room of 51 would already stop the build, since the strict comparison keeps the last column
// free.
static_assert(cannot_open_reason_row < cannot_open_window.height &&
                  cannot_open_reason_col + cannot_open_reason_room < cannot_open_window.width,
              "the reason fits inside the cannot-open window");
// The literal is a copy of the banner's row 5, not read from the table, so a new wording there has
// to be repeated here to be checked. The present one has 22 characters.
static_assert(text_length("files on both sides of") <= 26, "the banner's fifth row holds at most 26 characters");

}  // namespace pagetwin::run_screens
