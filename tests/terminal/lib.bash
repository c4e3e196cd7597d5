# Helpers for the terminal tests: a private tmux server, a pane that runs one command
# between two records of the terminal's state, and polling for what the pane shows.
# Every test script is called as `bash script.sh PAGETWIN DIR` and sources this file.
#
# A pane started with tt_start shows two lines of text, writes `stty -a` to
# $TT_DIR/stty.before, waits for tt_go, runs its command (which writes its pid to
# $TT_DIR/pid), then writes `stty -a` to $TT_DIR/stty.after and the command's exit
# status to $TT_DIR/status, in that order, and idles.

set -u

# A test that cannot run here says why and ends with status 77, which CTest counts as
# skipped (CI fails on a skip it does not expect).
tt_skip() {
  echo "skipped: $*"
  exit 77
}
command -v tmux > /dev/null || tt_skip "tmux is not installed (Debian package tmux)"

PAGETWIN=$(realpath "$1")
TT_DIR=$(mktemp -d "${TMPDIR:-/tmp}/pagetwin-terminal.XXXXXX")
TT_SOCKET="pagetwin-test-$$"
TT_TIMEOUT=${TT_TIMEOUT:-20}  # seconds that any one wait may take
TT_SESSIONS=0

# tmux on the private server; UTF-8, so that the pane's characters come back as sent.
tt_tmux() { LC_ALL=C.UTF-8 tmux -L "$TT_SOCKET" -f /dev/null "$@"; }

tt_cleanup() {
  tt_tmux kill-server 2>/dev/null
  rm -rf "$TT_DIR"
}
trap tt_cleanup EXIT

# What the current pane shows, one line per row (with -e: with its colours).
tt_screen() { tt_tmux capture-pane -p -t "$TT_TARGET" "$@"; }
# One row (from 0) with its colours given in full from its first cell.
tt_row_with_colours() { tt_tmux capture-pane -p -e -t "$TT_TARGET" -S "$1" -E "$1"; }

# The pane's terminal modes: alternate screen, cursor shown, keypad modes.
tt_modes() {
  tt_tmux display-message -p -t "$TT_TARGET" \
    'alternate=#{alternate_on} cursor=#{cursor_flag} keypad=#{keypad_flag} cursor-keys=#{keypad_cursor_flag}'
}
tt_cursor() { tt_tmux display-message -p -t "$TT_TARGET" '#{cursor_x},#{cursor_y}'; }

tt_fail() {
  echo "FAIL: $*" >&2
  if [ -n "${TT_TARGET:-}" ] && tt_tmux has-session -t "$TT_TARGET" 2>/dev/null; then
    echo "--- the pane shows:" >&2
    tt_screen >&2
  fi
  exit 1
}

# Polls `condition` (a command) every 50 ms until it succeeds; fails after the timeout.
tt_wait_until() {
  local what=$1
  shift
  local deadline=$((SECONDS + TT_TIMEOUT))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || tt_fail "timed out waiting for $what"
    sleep 0.05
  done
}

tt_shows() { tt_screen | grep -qF -- "$1"; }
tt_shows_pattern() { tt_screen | grep -qE -- "$1"; }
tt_not_shows() { ! tt_shows "$1"; }
tt_wait_text() { tt_wait_until "the pane to show \"$1\"" tt_shows "$1"; }
tt_wait_pattern() { tt_wait_until "the pane to show /$1/" tt_shows_pattern "$1"; }
tt_wait_file() { tt_wait_until "$1" test -e "$1"; }

# Starts a new session of the given size whose pane runs `command` (shell code run by
# sh with `exec` where the pid must be the program's). Extra tmux -e VAR=VALUE
# settings may follow the command.
tt_start() {
  local width=$1 height=$2 command=$3
  shift 3
  TT_SESSIONS=$((TT_SESSIONS + 1))
  TT_TARGET="run$TT_SESSIONS"
  rm -f "$TT_DIR"/status "$TT_DIR"/pid "$TT_DIR"/stty.* "$TT_DIR"/run.sh
  mkdir -p "$TT_DIR/work"
  printf 'echo $$ > "%s/pid"\n%s\n' "$TT_DIR" "$command" > "$TT_DIR/run.sh"
  cat > "$TT_DIR/pane.sh" <<EOF
cd "$TT_DIR/work"
printf 'Before the run: a line of the user'"'"'s screen\n    and an indented one\n'
stty -a > "$TT_DIR/stty.before"
tmux wait-for pagetwin-go-$TT_SESSIONS
PAGETWIN="$PAGETWIN" TT_DIR="$TT_DIR" sh "$TT_DIR/run.sh"
status=\$?
stty -a > "$TT_DIR/stty.after"
echo \$status > "$TT_DIR/status"
exec sleep 600
EOF
  tt_tmux new-session -d -s "$TT_TARGET" -x "$width" -y "$height" -e LC_ALL=C.UTF-8 "$@" "sh $TT_DIR/pane.sh" ||
    tt_fail "tmux could not start a session"
  tt_wait_file "$TT_DIR/stty.before"
  tt_wait_text "and an indented one"
  tt_screen -e > "$TT_DIR/screen.before"
  tt_modes > "$TT_DIR/modes.before"
  tt_cursor > "$TT_DIR/cursor.before"
}

# Lets the pane's command run.
tt_go() { tt_tmux wait-for -S "pagetwin-go-$TT_SESSIONS"; }

tt_keys() { tt_tmux send-keys -t "$TT_TARGET" "$@"; }

tt_pid() {
  tt_wait_file "$TT_DIR/pid"
  cat "$TT_DIR/pid"
}

# Waits for the command to end and checks its exit status.
tt_expect_status() {
  tt_wait_file "$TT_DIR/status"
  local status
  status=$(cat "$TT_DIR/status")
  [ "$status" = "$1" ] || tt_fail "exit status $status, expected $1"
}

# The terminal is as it was before the run: the same screen with the same colours,
# cursor position, modes and tty settings.
# The lines that the program printed once it gave the screen back (the page files it
# wrote, why an input got none) stand from the cursor's row on: they are kept in
# $TT_DIR/closing and left out of the comparison, and the cursor must be below them.
tt_expect_restored() {
  tt_wait_file "$TT_DIR/status"
  tt_expect_same_tty
  tt_screen -e > "$TT_DIR/screen.after"
  local before_x before_y after_x after_y
  IFS=, read -r before_x before_y < "$TT_DIR/cursor.before"
  IFS=, read -r after_x after_y <<< "$(tt_cursor)"
  [ "$after_y" -ge "$before_y" ] && [ "$after_x" = "$before_x" ] ||
    tt_fail "cursor at $after_x,$after_y, before the run at $before_x,$before_y"
  local rows printed=$((after_y - before_y)) cut=''
  : > "$TT_DIR/closing"
  if [ "$printed" -gt 0 ]; then
    cut="$((before_y + 1)),${after_y}d"
    tt_screen | sed -n "$((before_y + 1)),${after_y}p" > "$TT_DIR/closing"
  fi
  # Below the printed lines, what stood below the cursor before, moved down by them.
  rows=$(wc -l < "$TT_DIR/screen.before")
  diff -u <(sed -n "1,$((rows - printed))p" "$TT_DIR/screen.before") \
    <(sed "$cut" "$TT_DIR/screen.after") >&2 || tt_fail "the screen differs from before the run"
}

# The tty settings and terminal modes are as they were before the run.
tt_expect_same_tty() {
  tt_wait_file "$TT_DIR/status"
  diff -u "$TT_DIR/stty.before" "$TT_DIR/stty.after" >&2 || tt_fail "stty -a differs from before the run"
  diff -u "$TT_DIR/modes.before" <(tt_modes) >&2 || tt_fail "terminal modes differ from before the run"
}

# Ends a no-argument run early: Esc ends the banner's, the usage message's and the
# closing box's pause in turn, each once the pane shows it.
tt_run_through_with_esc() {
  tt_wait_text "P A G E T W I N"
  tt_keys Escape
  tt_end_from_usage
}
# The same from the usage message on (after the help, which ends the banner's pause).
tt_end_from_usage() {
  tt_wait_text "The program requires the name of an ASCII text"
  tt_keys Escape
  tt_wait_pattern "║ +PAGETWIN +║"
  tt_keys Escape
}
