# The help, round trip: F1 during the banner opens the help menu over the run's
# windows; Down and Enter show the second topic; PgDn and PgUp page it forward and
# back; Esc gives the menu back as it was, and Esc again leaves the help, which ends
# the banner's pause: the run goes on to the usage message and ends as usual.
source "$2/lib.bash"
source "$2/e2e.bash"

HELP_MENU=(2 2 33 14
  "1|2|         Pagetwin"
  "2|2|        Quick - Help"
  "4|5|_ General Information"
  "5|5|_ Testing the File"
  "6|5|_ Splitting the File"
  "7|5|_ Printing the File"
  "10|2|Press: ESC to quit or Cursor"
  "11|2| Keys to Position Cursor then"
  "12|2| press RETURN for MORE info.")
next_prompt=" Esc to quit help, PgUp for previous screen, any other key to continue..."

# The menu's bar, light grey on blue, stands on the choice on screen row `row`.
bar_on() { [[ "$(tt_row_with_colours "$1")" == *$'\e[44m'"$2"* ]]; }
same_screen_as() { tt_screen -e | cmp -s - "$1"; }

tt_start 80 25 'exec "$PAGETWIN"'
tt_go
tt_wait_text "P A G E T W I N"
tt_keys F1
e2e_capture_at menu "Quick - Help"
e2e_expect_window "$TT_DIR/menu" "${HELP_MENU[@]}"
e2e_expect_frame "$TT_DIR/menu"
# The banner's right part shows beside the menu.
[[ "$(sed -n 8p "$TT_DIR/menu")" == *" T W I N"* ]] || tt_fail "the banner is not left beside the menu"

tt_wait_until "the bar on the first topic" bar_on 7 "_ General Information"
tt_keys Down
tt_wait_until "the bar on the second topic" bar_on 8 "_ Testing the File"
bar_on 7 "_ General Information" && tt_fail "the bar is on two topics"
tt_screen -e > "$TT_DIR/menu.second"
tt_keys Enter
e2e_capture_at topic "Before it writes anything, Pagetwin reads the first 264 lines"
tt_shows "TESTING THE FILE" || tt_fail "the second topic is not the one shown"
e2e_expect_window "$TT_DIR/topic" 0 0 78 23 "0|26|TESTING THE FILE" "22|0|$next_prompt" \
  "2|0| Before it writes anything, Pagetwin reads the first 264 lines of your" \
  "3|0| file into memory: four pages of 66 lines. Lines beyond these play no" \
  "4|0| part in the tests. A line of more than 130 characters is read in pieces" \
  "5|0| of up to 131, and every piece counts as a line and is printed as one." \
  "7|0| From these lines it works out three things:" \
  "9|0|   1. How long the longest line is. This sets the extra left margin of" \
  "10|0|      the odd pages (the gutter) and the print pitch it will advise." \
  "12|0|   2. Whether the file is divided into pages by formfeed characters" \
  "13|0|      (Ctrl-L), as many programs write them at each page end." \
  "15|0|   3. If there are no formfeeds: whether the file has blank lines at" \
  "16|0|      every 66th line, the way a file of 66-line pages looks." \
  "18|0| A small window names each test while it runs."

tt_keys PageDown
tt_wait_text "TESTING THE FILE: LINE LENGTH"
tt_not_shows "Before it writes anything" || tt_fail "PgDn did not clear the first screen"
tt_keys PageUp
tt_wait_text "Before it writes anything"
tt_not_shows "LINE LENGTH" || tt_fail "PgUp did not clear the second screen"
tt_screen > "$TT_DIR/topic.again"
diff -u "$TT_DIR/topic" "$TT_DIR/topic.again" >&2 || tt_fail "the first screen differs when paged back to"

tt_keys Escape
tt_wait_until "the menu back as it was" same_screen_as "$TT_DIR/menu.second"
tt_keys Escape
tt_wait_text "The program requires the name of an ASCII text"
tt_not_shows "Quick - Help" || tt_fail "the help menu is left on the screen"
tt_not_shows "P A G E T W I N" || tt_fail "the banner is left on the screen after the help"
tt_keys Escape
tt_wait_pattern "║ +PAGETWIN +║"
tt_keys Escape
tt_expect_status 1
tt_expect_restored
echo "ok: F1, the menu, a topic paged forward and back, the menu again, the run goes on"
