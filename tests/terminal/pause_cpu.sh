# The CPU time of a no-argument run, 13 seconds of pauses with no key pressed: the
# pauses sleep between ticks instead of spinning.
source "$2/lib.bash"

TT_TIMEOUT=40
tt_start 80 25 'exec /usr/bin/time -f "%e %U %S" -o "$TT_DIR/time" "$PAGETWIN"'
tt_go
tt_expect_status 1
# The last line holds the figures; time puts a note on the exit status before it.
read -r elapsed user system < <(tail -n 1 "$TT_DIR/time")
cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
echo "pause CPU cost: $cpu s (user $user s, system $system s) over a run of $elapsed s"
# The figure means something only if the run paused for its 13 seconds.
awk -v e="$elapsed" 'BEGIN { exit !(e >= 12) }' || tt_fail "the run took $elapsed s, not its 13 s of pauses"
awk -v c="$cpu" 'BEGIN { exit !(c < 0.2) }' || tt_fail "the pauses cost $cpu s of CPU"
