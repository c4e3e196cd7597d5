# Ctrl-C during a pause ends the program with status 0 and leaves a blank screen
# with the cursor at the top left, in the terminal's ordinary modes and stty.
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
