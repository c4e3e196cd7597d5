# Ends that skip the kit's shut-down leave the program's last screen on the
# terminal's ordinary screen, with the terminal's modes and stty given back: Ctrl-C
# a blank screen with the cursor at the top left, ESC during page writing the
# program's windows with the cursor on the line below them.
source "$2/lib.bash"

tt_start 80 25 'exec "$PAGETWIN"'
tt_go
tt_wait_text "P A G E T W I N"
tt_keys C-c
tt_expect_status 0
tt_expect_same_tty
[ -z "$(tt_screen | tr -d ' \n')" ] || tt_fail "the screen is not blank after Ctrl-C"
[ "$(tt_cursor)" = "0,0" ] || tt_fail "the cursor is at $(tt_cursor), not at the top left"
echo "ok: Ctrl-C leaves a blank screen, cursor top left"

# A file without page structure; Enter answers the verdict and the Esc typed with it
# is waiting when the first page starts.
for n in $(seq 1 200); do echo "line $n of a file without page structure"; done > "$TT_DIR/work/sample.txt"
tt_start 80 25 'exec "$PAGETWIN" sample.txt'
tt_go
tt_wait_text "P A G E T W I N"
tt_keys Escape
tt_wait_text "for formfeeds"
tt_keys Escape
tt_wait_text "Press: any key to proceed."
tt_keys Enter Escape
tt_expect_status 1
tt_expect_same_tty
screen=$(tt_screen)
# The frame filled all 25 rows, so its top row scrolled away to make room for the prompt.
[[ "$(sed -n 23p <<<"$screen")" =~ ^╚═{78}╝$ ]] || tt_fail "the main window is not left on the screen"
[[ "$(sed -n 24p <<<"$screen")" == *"Press F1 for help, or ESC to end processing"* ]] ||
  tt_fail "the status line is not left on the screen"
grep -qE '^║ +╔═+╗ +║$' <<<"$screen" || tt_fail "the page-writing box is not left on the screen"
[[ "$(tt_row_with_colours 23)" == *$'\e[44m'* ]] || tt_fail "the windows are left without their colours"
[ "$(tt_cursor)" = "0,24" ] || tt_fail "the cursor is at $(tt_cursor), not on the line below the windows"
echo "ok: ESC during page writing leaves the windows, cursor below them"
