# The terminal goes away under a run whose shell ignores SIGHUP, so that no signal
# tells the program: the tmux server is killed, and its terminal hangs up. The program
# notices it itself (a hang-up seen by poll, EIO on a read) and ends as SIGHUP ends
# it, within two seconds: status 129, and the page files cut back to whole pages, the
# odd file at most one ahead, as the message on standard error says. Once while the
# split reads an endless pipe, once inside a page that never ends, once at a window
# waiting for a key, where the message says that no page file was open.
source "$2/lib.bash"
source "$2/e2e.bash"

# Runs `command` (sh code, in $TT_DIR/work) as the session leader of a new tmux
# server's only pane, with SIGHUP ignored; its status goes to $TT_DIR/lost.status.
start_ignoring_hangup() {
  TT_SESSIONS=$((TT_SESSIONS + 1))
  TT_TARGET="lost$TT_SESSIONS"
  rm -f "$TT_DIR/lost.status" "$TT_DIR/run.err"
  mkdir -p "$TT_DIR/work"
  cat > "$TT_DIR/lost.sh" <<EOS
echo \$\$ > "$TT_DIR/lost.pid"
trap '' HUP
cd "$TT_DIR/work"
PAGETWIN="$PAGETWIN" TT_DIR="$TT_DIR"
$1
echo \$? > "$TT_DIR/lost.status"
EOS
  tt_tmux new-session -d -s "$TT_TARGET" -x 80 -y 25 -e LC_ALL=C.UTF-8 "exec sh $TT_DIR/lost.sh" ||
    tt_fail "tmux could not start a session"
}

# Kills the server and waits for the run to end; sets $status and $took (milliseconds).
kill_the_terminal() {
  local start
  start=$(date +%s%N)
  tt_tmux kill-server
  local deadline=$((SECONDS + TT_TIMEOUT))
  until [ -s "$TT_DIR/lost.status" ]; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      # Its process group (the shell, the pipe's writer, the program) must not outlive the test.
      kill -KILL -- "-$(cat "$TT_DIR/lost.pid")" 2> /dev/null
      echo "FAIL: $1: the run did not end after its terminal went away" >&2
      exit 1
    fi
    sleep 0.01
  done
  took=$((($(date +%s%N) - start) / 1000000))
  status=$(cat "$TT_DIR/lost.status")
  TT_TARGET=
}

whole_pages_in() {
  e2e_expect_whole_crlf_lines "$1"
  local lines
  lines=$(wc -l < "$1")
  [ $((lines % 66)) = 0 ] || tt_fail "$1 holds $lines lines, not whole pages of 66"
  echo $((lines / 66))
}

# The split: an endless, slow pipe (about eight pages a second) into -.
start_ignoring_hangup 'while :; do for i in 1 2 3 4 5 6 7 8 9 10; do echo "a line of an endless report"; done; sleep 0.02; done | "$PAGETWIN" - 2> "$TT_DIR/run.err"'
e2e_to_verdict "Press: any key to proceed."
tt_keys Enter
tt_wait_text " Writing Page "
tt_wait_pattern " Writing Page ([4-9]|[1-9][0-9]+) "
kill_the_terminal "during the split"
[ "$status" = 129 ] || tt_fail "during the split: exit status $status after the terminal went away, expected 129"
[ "$took" -lt 2000 ] || tt_fail "during the split: the run took $took ms to end after its terminal went away"
odd=$(whole_pages_in "$TT_DIR/work/STDIN.1ST") || exit 1
even=$(whole_pages_in "$TT_DIR/work/STDIN.2ND") || exit 1
[ $((odd - even)) -ge 0 ] && [ $((odd - even)) -le 1 ] && [ "$odd" -ge 1 ] ||
  tt_fail "during the split: $odd odd and $even even pages were kept"
grep -qF "pagetwin: ended by signal 1 (Hangup); the page files keep whole pages of this run: $odd odd, $even even" \
  "$TT_DIR/run.err" || tt_fail "during the split: standard error says: $(cat "$TT_DIR/run.err")"
echo "ok: terminal gone during the split: status 129 after $took ms, $odd odd and $even even whole pages, told"

# Inside a page that never ends: four formfeed pages, then lines without a formfeed
# for ever, in bursts (about 20 MB a second). The hang-up is seen inside the page, not
# at its end; the page files keep the four whole pages and nothing of the fifth.
rm -rf "$TT_DIR/work" && mkdir -p "$TT_DIR/work"
cat > "$TT_DIR/endless_page.pl" <<'EOS'
$| = 1;
for my $page (1 .. 4) { print "page $page, line $_\n" for 1 .. 40; print "\f"; }
while (1) { print "a line of the page without end\n" x 70000; select(undef, undef, undef, 0.1); }
EOS
start_ignoring_hangup 'perl "$TT_DIR/endless_page.pl" | "$PAGETWIN" --layout=formfeeds - 2> "$TT_DIR/run.err"'
tt_wait_text "P A G E T W I N"
tt_keys Escape
e2e_capture_at verdict "You chose formfeed pages with --layout=formfeeds"
tt_keys Enter
# The fifth page is under way once the odd file has grown past the first pages.
odd_file_past() { [ "$(stat -c %s "$TT_DIR/work/STDIN.1ST" 2> /dev/null || echo 0)" -gt "$1" ]; }
tt_wait_until "the page without end being written" odd_file_past 3000000
TT_TIMEOUT=5 kill_the_terminal "inside a page"
[ "$status" = 129 ] || tt_fail "inside a page: exit status $status after the terminal went away, expected 129"
[ "$took" -lt 2000 ] || tt_fail "inside a page: the run took $took ms to end after its terminal went away"
grep -qF "pagetwin: ended by signal 1 (Hangup); the page files keep whole pages of this run: 2 odd, 2 even" \
  "$TT_DIR/run.err" || tt_fail "inside a page: standard error says: $(cat "$TT_DIR/run.err")"
for ext in 1ST 2ND; do
  ! grep -qF "without end" "$TT_DIR/work/STDIN.$ext" || tt_fail "inside a page: STDIN.$ext keeps some of the fifth page"
done
echo "ok: terminal gone inside a page without end: status 129 after $took ms, its four whole pages kept, told"

# A window waiting for a key: the verdict of a file, before anything is written.
rm -rf "$TT_DIR/work" && mkdir -p "$TT_DIR/work"
cp "$2/../../examples/report.txt" "$TT_DIR/work/report.txt"
start_ignoring_hangup '"$PAGETWIN" report.txt 2> "$TT_DIR/run.err"'
e2e_to_verdict "Press: any key to proceed."
kill_the_terminal "at the verdict"
[ "$status" = 129 ] || tt_fail "at the verdict: exit status $status after the terminal went away, expected 129"
[ "$took" -lt 2000 ] || tt_fail "at the verdict: the run took $took ms to end after its terminal went away"
made=$(find "$TT_DIR/work" -mindepth 1 -maxdepth 1 ! -name report.txt -printf '%f ')
[ -z "$made" ] || tt_fail "at the verdict: files were made: $made"
cmp -s "$TT_DIR/work/report.txt" "$2/../../examples/report.txt" || tt_fail "report.txt was changed"
grep -qxF "pagetwin: ended by signal 1 (Hangup); no page file was open" "$TT_DIR/run.err" ||
  tt_fail "at the verdict: standard error says: $(cat "$TT_DIR/run.err")"
echo "ok: terminal gone at the verdict: status 129 after $took ms, nothing written, told"
