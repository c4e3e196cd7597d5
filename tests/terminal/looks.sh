# How the screen looks on terminals of different abilities: without a UTF-8 locale
# the boxes use the terminal's line-drawing set; with 8 colours a bright foreground
# is bold; without colours the program runs as on a monochrome display.
source "$2/lib.bash"

# Starts a run with the given environment, waits for the banner.
start_with() {
  tt_start 80 25 "exec env $1 \"\$PAGETWIN\""
  tt_go
  tt_wait_text "P A G E T W I N"
}
finish() {
  kill -s TERM "$(tt_pid)"
  tt_expect_status 143
  tt_expect_restored
}

# No UTF-8: the double lines become the line-drawing set's single lines, which tmux
# shows as the letters that select them.
start_with "LC_ALL=C"
row0=$(tt_screen | sed -n 1p)
[[ "$row0" =~ ^lq+\ Pagetwin\ q+k$ ]] || tt_fail "without UTF-8 the top border is \"$row0\""
[[ "$(tt_row_with_colours 0)" == *$'\016'* ]] || tt_fail "the border is not drawn in the line-drawing set"
finish
echo "ok: line-drawing set without a UTF-8 locale"

# Eight colours: the status line's bright white on blue is bold white on blue.
start_with "TERM=screen"
status_line=$(tt_row_with_colours 24)
[[ "$status_line" == *$'\e[1m'* && "$status_line" == *$'\e[37m'* && "$status_line" == *$'\e[44m'* ]] ||
  tt_fail "with 8 colours the status line is $(printf '%q' "$status_line")"
finish
echo "ok: bright as bold with 8 colours"

# No colours: a monochrome display. The banner (black on light grey) is reverse
# video, and no colour reaches the terminal.
start_with "TERM=xterm-mono"
banner_row=$(tt_row_with_colours 7)
[[ "$banner_row" =~ $'\e'\[([0-9]+\;)*7m ]] || tt_fail "without colours the banner is $(printf '%q' "$banner_row")"
tt_screen -e | grep -qE $'\e\\[(3|4|9|10)[0-7]m' && tt_fail "colours were sent to a terminal without colours"
finish
echo "ok: monochrome without colours"

# No alternate screen: the user's screen cannot come back, so the program's windows
# are cleared away and the cursor is left at the top left.
tt_start 80 25 'exec env TERM=vt100 "$PAGETWIN"'
tt_go
tt_run_through_with_esc
tt_expect_status 1
tt_expect_same_tty
[ -z "$(tt_screen | tr -d ' \n')" ] || tt_fail "without an alternate screen the windows are left behind"
[ "$(tt_cursor)" = "0,0" ] || tt_fail "the cursor is at $(tt_cursor), not at the top left"
echo "ok: cleared screen on a terminal without an alternate screen"
