# A page file that is a FIFO whose reader never reads: the program blocks writing
# to it once the pipe is full. SIGTERM, SIGHUP or SIGINT then ends the run with
# 128 + the signal and the terminal given back, and the other page file holds whole
# CR LF lines.
source "$2/lib.bash"
source "$2/e2e.bash"

e2e_make_large_input big.txt 3
fifo="$TT_DIR/work/BIG.1ST"
mkfifo "$fifo"
exec 3<>"$fifo"  # the reader that never reads

for signal in TERM HUP INT; do
  rm -f "$TT_DIR/work/BIG.2ND"
  tt_start 80 25 'exec "$PAGETWIN" big.txt'
  tt_go
  e2e_to_verdict "Press: any key to proceed."
  tt_keys Enter
  pid=$(tt_pid)
  blocked_in_write() { grep -q '^State:.*S (sleeping)' "/proc/$pid/status" && [[ "$(cat "/proc/$pid/wchan")" == *pipe_write ]]; }
  tt_wait_until "the program to wait in a write to the FIFO" blocked_in_write
  kill -s "$signal" "$pid"
  tt_expect_status $((128 + $(kill -l "$signal")))
  tt_expect_restored
  e2e_expect_whole_crlf_lines "$TT_DIR/work/BIG.2ND"
  echo "ok: SIG$signal ends a run blocked on a FIFO page file"
done
