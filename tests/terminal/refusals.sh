# Terminals the program cannot use are refused with one line saying what is needed
# and status 2, and nothing is drawn: the screen, modes and stty stay as they were.
source "$2/lib.bash"

# width, height, the pane's command, a text the message must hold.
cases=(
  "79|25|exec \"\$PAGETWIN\"|the terminal is 79 x 25: at least 80 x 25 is needed"
  "80|24|exec \"\$PAGETWIN\"|the terminal is 80 x 24: at least 80 x 25 is needed"
  "79|24|exec \"\$PAGETWIN\" some.txt|the terminal is 79 x 24: at least 80 x 25 is needed"
  "80|25|exec \"\$PAGETWIN\" some.txt > \"\$TT_DIR/stdout\"|standard input and output must be a terminal"
  "80|25|exec \"\$PAGETWIN\" < /dev/null|standard input and output must be a terminal"
  "80|25|exec env TERM=dumb \"\$PAGETWIN\"|\"dumb\""
  "80|25|exec env -u TERM \"\$PAGETWIN\"|TERM is not set"
  "80|25|exec env TERM=xyzzy \"\$PAGETWIN\"|unknown terminal type \"xyzzy\""
)
for case in "${cases[@]}"; do
  IFS='|' read -r width height command message <<<"$case"
  tt_start "$width" "$height" "$command"
  tt_go
  tt_expect_status 2
  tt_expect_same_tty
  screen=$(tt_screen)
  shown=$(grep '^pagetwin: ' <<<"$screen")
  [[ "$shown" == *"$message"* ]] || tt_fail "$command: the refusal reads \"$shown\", expected \"$message\""
  [ "$(grep -c . <<<"$shown")" = 1 ] || tt_fail "$command: the refusal is not one line"
  # Nothing but the message was added to the screen.
  [ "$(grep -v '^pagetwin: ' <<<"$screen")" = "$(tt_tmux capture-pane -p -t "$TT_TARGET" -E 1)" ] ||
    tt_fail "$command: the screen changed beyond the message"
  [ ! -s "$TT_DIR/stdout" ] || tt_fail "$command: something was written to the redirected output"
  echo "ok: $command -> $shown"
done
