# A larger terminal is drawn from its top-left corner, and a resize redraws the
# whole frame: after the pane shrinks and grows again every row is back.
source "$2/lib.bash"

full_frame_shown() {
  local screen
  screen=$(tt_screen)
  [[ "$(sed -n 1p <<<"$screen")" =~ ^╔═+\ Pagetwin\ ═+╗\ *$ ]] &&
    [[ "$(sed -n 24p <<<"$screen")" =~ ^╚═{78}╝\ *$ ]] &&
    [[ "$(sed -n 25p <<<"$screen")" == *"Press F1 for help, or ESC to end processing"* ]] &&
    [[ "$(sed -n 8p <<<"$screen")" == *"P A G E T W I N"* ]]
}

tt_start 100 30 'exec "$PAGETWIN"'
tt_go
tt_wait_until "the whole frame on the larger terminal" full_frame_shown
outside=$(tt_screen | sed -n '1,25s/^.\{80\}//p; 26,30p' | tr -d ' \n')
[ -z "$outside" ] || tt_fail "cells beyond the 80 x 25 frame are not blank: \"$outside\""

tt_tmux resize-window -t "$TT_TARGET" -x 60 -y 15
tt_wait_until "the pane to shrink" test "$(tt_tmux display-message -p -t "$TT_TARGET" '#{pane_width}')" = 60
tt_tmux resize-window -t "$TT_TARGET" -x 90 -y 28
tt_wait_until "the whole frame after the resize" full_frame_shown

kill -s TERM "$(tt_pid)"
tt_expect_status 143
echo "ok: drawn from the top left of 100 x 30; redrawn whole after a resize"
