# A print server that takes the connection and never answers holds nothing up: the
# printer is looked up right after the banner, under a window that names it, and
# Esc while the program waits for the answer ends printing at once, SIGTERM during
# that wait ends the run at once with the terminal given back. Each answer is timed by the wall clock
# through tmux, so the bound leaves room for a loaded machine: 2 s against the
# program's tick, and far short of the server's 15 s limit.
source "$2/lib.bash"
source "$2/e2e.bash"

e2e_start_print_server --silent || exit 77

now() { date +%s.%N; }
# Seconds from $1 to now, to the hundredth.
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
under() { awk -v x="$1" -v limit="$2" 'BEGIN { exit !(x < limit) }'; }

mkdir -p "$TT_DIR/work"
cp "$(dirname "$2")/../examples/report.txt" "$TT_DIR/work/report.txt"

# Esc during the wait: printing is given up at once, and the run goes on to its close.
tt_start 80 25 'exec "$PAGETWIN" --print=office report.txt' \
  -e CUPS_SERVER="$SERVER" -e XDG_CONFIG_HOME="$TT_DIR/config"
tt_go
tt_wait_text "P A G E T W I N"
tt_keys Escape
sleep 1.5  # the program now waits for the server's answer about "office"
tt_shows "Asking office..." && tt_shows "Esc stops the asking." ||
  tt_fail "while the server is asked the pane shows: $(tt_screen)"
pressed=$(now)
tt_keys Escape
tt_wait_pattern "║ +PAGETWIN +║"
took=$(since "$pressed")
under "$took" 2 || tt_fail "Esc took ${took} s to be answered"
tt_not_shows "Asking office..." || tt_fail "the asking window stays after Esc"
tt_keys Escape
tt_expect_status 1
tt_expect_restored
echo "ok: Esc while the server says nothing: answered in ${took} s"

# SIGTERM during the wait ends the run at once.
tt_start 80 25 'exec "$PAGETWIN" --print=office report.txt' \
  -e CUPS_SERVER="$SERVER" -e XDG_CONFIG_HOME="$TT_DIR/config"
tt_go
tt_wait_text "P A G E T W I N"
tt_keys Escape
sleep 1.5
sent=$(now)
kill -s TERM "$(tt_pid)"
tt_expect_status 143
took=$(since "$sent")
under "$took" 2 || tt_fail "SIGTERM took ${took} s to end the run"
tt_expect_restored
echo "ok: SIGTERM while the server says nothing: the run ended in ${took} s"
