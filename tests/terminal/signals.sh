# SIGTERM, SIGHUP and SIGINT from outside during a pause, and the other signals whose
# default is to end a process (SIGPWR, SIGIO, SIGSTKFLT, the real-time signals, ...),
# end the program with 128 + the signal and give the terminal back as it was: not
# raw, off the alternate screen, keypad mode ended; so does a crash signal,
# which then takes its default action; a terminal that goes away under the program
# ends it without a hang.
source "$2/lib.bash"

for signal in TERM HUP INT USR1 ALRM PWR IO STKFLT RTMIN+3 RTMAX; do
  tt_start 80 25 'exec "$PAGETWIN"'
  tt_go
  tt_wait_text "P A G E T W I N"
  kill -s "$signal" "$(tt_pid)"
  tt_expect_status $((128 + $(kill -l "$signal")))
  tt_expect_restored
  echo "ok: SIG$signal during the banner's pause"
done

# SIGTERM while the program waits for a key under a verdict window (a key wait, not a
# pause) ends it the same way.
cp "$2/../../examples/report.txt" "$TT_DIR/report.txt"
tt_start 80 25 'cd "$TT_DIR" && exec "$PAGETWIN" report.txt'
tt_go
tt_wait_text "P A G E T W I N"
tt_keys Escape
tt_wait_text "Press: any key to proceed."
kill -s TERM "$(tt_pid)"
tt_expect_status 143
tt_expect_restored
[ ! -e "$TT_DIR/REPORT.1ST" ] || tt_fail "page files were written after SIGTERM at the verdict"
tt_shows "pagetwin: ended by signal 15 (Terminated); no page file was open" ||
  tt_fail "after SIGTERM at the verdict the pane shows: $(tt_screen)"
echo "ok: SIGTERM during the verdict's key wait, told"

# A crash: the handler restores the terminal and the signal ends the program.
for signal in SEGV ABRT XCPU; do
  tt_start 80 25 'ulimit -c 0; exec "$PAGETWIN"'
  tt_go
  tt_wait_text "P A G E T W I N"
  kill -s "$signal" "$(tt_pid)"
  tt_expect_status $((128 + $(kill -l "$signal")))
  tt_expect_same_tty
  # The screen as before, but for the line where the shell reports the crash.
  [ "$(tt_screen -e | grep -vE 'Segmentation fault|Aborted|CPU time limit')" = "$(cat "$TT_DIR/screen.before")" ] ||
    tt_fail "after SIG$signal the screen differs from before the run"
  echo "ok: SIG$signal restores the terminal, then takes its default action"
done

# The pane is killed: its terminal hangs up beneath the program. The wrapper shell
# ignores the hangup to report the status; the program sets its own handler.
tt_start 80 25 'trap "" HUP; "$PAGETWIN" < /dev/tty & wait $!; echo $? > "$TT_DIR/hangup.status"'
tt_go
tt_wait_text "P A G E T W I N"
tt_tmux kill-pane -t "$TT_TARGET"
tt_wait_file "$TT_DIR/hangup.status"
status=$(cat "$TT_DIR/hangup.status")
[ "$status" = 129 ] || tt_fail "after the hangup the exit status is $status, expected 129"
echo "ok: hangup of the terminal during a pause"
