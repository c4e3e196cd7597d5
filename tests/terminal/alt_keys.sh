# A key held with Alt reaches the program as ESC and the key at once; it must act as
# the PC's Alt key (ignored), not as ESC, which would end the banner's pause at once.
source "$2/lib.bash"

tt_start 80 25 'exec "$PAGETWIN"'
tt_go
tt_wait_text "P A G E T W I N"
tt_keys M-x
sleep 1  # well within the banner's 3 seconds, long after ESC would have ended it
tt_shows "P A G E T W I N" || tt_fail "Alt-x ended the banner's pause like ESC"
tt_not_shows "The program requires" || tt_fail "Alt-x ended the banner's pause like ESC"
# A lone ESC still ends it, and the ones after it the next pauses.
tt_run_through_with_esc
tt_expect_status 1
tt_expect_restored
echo "ok: Alt-x is not ESC; ESC still is"
