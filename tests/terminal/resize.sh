# A larger terminal gets the screen centred, with nothing around it, and a resize
# redraws the whole frame centred on the new size: after the pane shrinks and grows
# again every row is back, in the middle.
source "$2/lib.bash"
source "$2/e2e.bash"

full_frame_centred() {
  local screen
  screen=$(e2e_centred_screen)
  [[ "$(sed -n 1p <<<"$screen")" =~ ^╔═+\ Pagetwin\ ═+╗$ ]] &&
    [[ "$(sed -n 24p <<<"$screen")" =~ ^╚═{78}╝$ ]] &&
    [ "$(sed -n 25p <<<"$screen")" = "                 Press F1 for help, or ESC to end processing" ] &&
    [[ "$(sed -n 8p <<<"$screen")" == *"P A G E T W I N"* ]] &&
    [ -z "$(e2e_centred_screen outside)" ]
}
pane_is() { [ "$(tt_tmux display-message -p -t "$TT_TARGET" '#{pane_width}x#{pane_height}')" = "$1" ]; }

tt_start 100 30 'exec "$PAGETWIN"'
tt_go
tt_wait_until "the whole frame centred on 100 x 30" full_frame_centred
[[ "$(tt_screen | sed -n 3p)" =~ ^\ {10}╔═+\ Pagetwin\ ═+╗$ ]] || tt_fail "on 100 x 30 the frame does not start at row 2, column 10"

tt_tmux resize-window -t "$TT_TARGET" -x 60 -y 15
tt_wait_until "the pane to shrink" pane_is 60x15
tt_tmux resize-window -t "$TT_TARGET" -x 91 -y 28
tt_wait_until "the pane to grow" pane_is 91x28
tt_wait_until "the whole frame centred after the resize" full_frame_centred
[[ "$(tt_screen | sed -n 2p)" =~ ^\ {5}╔═+\ Pagetwin\ ═+╗$ ]] || tt_fail "on 91 x 28 the frame does not start at row 1, column 5"

kill -s TERM "$(tt_pid)"
tt_expect_status 143
echo "ok: centred on 100 x 30; centred again, whole, after a resize to 91 x 28"
