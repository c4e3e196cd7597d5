# The CPU time of a no-argument run, 13 seconds of pauses with no key pressed: the
# pauses sleep between ticks instead of spinning.
source "$2/lib.bash"

TT_TIMEOUT=40
# bash's `time` reports the program's CPU time to the millisecond; the program's own
# standard error goes on to the terminal.
tt_start 80 25 'exec bash -c '"'"'TIMEFORMAT="%3R %3U %3S"; { time "$PAGETWIN" 2>&3; } 3>&2 2> "$TT_DIR/time"'"'"
tt_go
tt_expect_status 1
read -r elapsed user system < "$TT_DIR/time"
cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.3f", u + s }')
echo "pause CPU cost: $cpu s (user $user s, system $system s) over a run of $elapsed s"
# The figure means something only if the run paused for its 13 seconds.
# 234 ticks at 18.2 a second are 12.86 s; a tick at the wrong rate shows here.
awk -v e="$elapsed" 'BEGIN { exit !(e >= 12 && e < 14.5) }' || tt_fail "the run took $elapsed s, not its 13 s of pauses"
awk -v c="$cpu" 'BEGIN { exit !(c < 0.2) }' || tt_fail "the pauses cost $cpu s of CPU"
