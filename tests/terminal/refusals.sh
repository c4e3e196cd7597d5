# Terminals the program cannot use are refused with one line saying what is needed
# and status 2, and nothing is drawn: the screen, modes and stty stay as they were.
# A low open-file limit is named as the reason, with the limit that is enough.
source "$2/lib.bash"

# width, height, the pane's command, a text the message must hold.
cases=(
  "79|25|exec \"\$PAGETWIN\"|the terminal is 79 x 25: at least 80 x 24 is needed"
  "80|23|exec \"\$PAGETWIN\"|the terminal is 80 x 23: at least 80 x 24 is needed"
  "79|24|exec \"\$PAGETWIN\" some.txt|the terminal is 79 x 24: at least 80 x 24 is needed"
  "80|25|exec \"\$PAGETWIN\" some.txt > \"\$TT_DIR/stdout\"|standard input and output must be a terminal"
  "80|25|exec \"\$PAGETWIN\" < /dev/null|standard input and output must be a terminal"
  "80|25|exec env TERM=dumb \"\$PAGETWIN\"|\"dumb\""
  "80|25|exec env -u TERM \"\$PAGETWIN\"|TERM is not set"
  "80|25|exec env TERM=xyzzy \"\$PAGETWIN\"|unknown terminal type \"xyzzy\""
  "80|25|ulimit -n 5; exec \"\$PAGETWIN\"|the open-file limit (ulimit -n) is 5: at least 8 is needed"
  "80|25|ulimit -n 7; exec \"\$PAGETWIN\"|the open-file limit (ulimit -n) is 7: at least 8"
)
# With one file to spare, the sanitizers' own checks cannot make the pipe they test
# memory through, and report a fault that is none before the program starts. For
# the same reason a sanitized build gets two files more for its whole run below.
enough=8
if grep -qa __ubsan_handle "$PAGETWIN"; then
  enough=10
else
  cases+=("80|25|ulimit -n 4; exec \"\$PAGETWIN\" some.txt|the open-file limit (ulimit -n) is 4: at least 8 is needed")
fi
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

# The open-file limit that the refusal names is enough for a whole run (with the
# sanitizers' pipe, two more).
source "$2/e2e.bash"
cp "$E2E_FIXTURES/report.txt" "$TT_DIR/work/report.txt"
tt_start 80 25 "ulimit -n $enough; exec \"\$PAGETWIN\" report.txt"
tt_go
e2e_run_through Enter Enter "Press: any key to proceed." "Press any key to continue..."
tt_expect_restored
e2e_expect_same_bytes "$TT_DIR/work/REPORT.1ST" "$E2E_FIXTURES/expected/REPORT.1ST"
e2e_expect_same_bytes "$TT_DIR/work/REPORT.2ND" "$E2E_FIXTURES/expected/REPORT.2ND"
echo "ok: ulimit -n $enough is enough for a whole run"
