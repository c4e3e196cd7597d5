# Page writing cut short on a large file (made here, removed afterwards): ESC ends
# the run with status 1 and leaves the program's windows, the page-writing box with
# its title among them, on the terminal's ordinary screen, and page files that hold
# whole pages only; SIGTERM, SIGHUP, SIGQUIT, SIGXCPU, SIGPWR and a real-time signal
# end it with 128 + the signal, the user's screen given back and page files of
# whole pages, the odd file at most one page ahead. Batch mode ends the same way on
# SIGTERM, SIGINT, SIGHUP, SIGALRM, SIGXCPU and SIGQUIT, at several points of the
# split, with a message. Each message says how many whole pages each page file
# kept. The terminal's modes and stty are as before every time, and
# the input is never changed.
source "$2/lib.bash"
source "$2/e2e.bash"

TT_TIMEOUT=60
# Large enough that the split, on every core, is still writing when the key or the
# signal comes.
e2e_make_large_input big.txt 2048
input_lines=$(wc -l < "$TT_DIR/work/big.txt")
all_pages=$(((input_lines + 57) / 58))
before=$(e2e_checksum "$TT_DIR/work/big.txt")

# Starts a run on big.txt and answers the verdict; returns once pages are being written.
start_writing() {
  rm -f "$TT_DIR/work/BIG.1ST" "$TT_DIR/work/BIG.2ND"
  # Its messages for after the screen is given back go to a file, so that the screen is as before.
  tt_start 80 25 'exec "$PAGETWIN" big.txt 2> "$TT_DIR/run.err"'
  tt_go
  e2e_to_verdict "Press: any key to proceed."
  tt_keys Enter
  tt_wait_text " Writing Page "
}

# The pages in a page file of numbered 66-line pages; fails unless they are whole.
whole_pages_in() {
  e2e_expect_whole_crlf_lines "$1"
  local lines
  lines=$(wc -l < "$1")
  [ $((lines % 66)) = 0 ] || tt_fail "$1 holds $lines lines, not whole pages of 66"
  echo $((lines / 66))
}

# The number in the last footer of a page file.
last_page_number() { tail -n 6 "$1" | tr -d '\r' | sed -n 's/^ *Page \([0-9]*\)$/\1/p'; }

start_writing
tt_keys Escape
tt_expect_status 1
tt_expect_same_tty
[[ "$(tt_modes)" == "alternate=0 cursor=1 "* ]] || tt_fail "after ESC the terminal's modes are $(tt_modes)"
screen=$(tt_screen)
[[ "$(sed -n 23p <<<"$screen")" =~ ^╚═{78}╝$ ]] || tt_fail "the main window is not left on the screen"
[[ "$(sed -n 24p <<<"$screen")" == *"Press F1 for help, or ESC to end processing"* ]] ||
  tt_fail "the status line is not left on the screen"
title_row=$(grep -nE '^║ +╔═+ Writing Page [0-9]+ in BIG\.(1ST|2ND) ═+╗ +║$' <<<"$screen" | cut -d: -f1)
[ -n "$title_row" ] || tt_fail "the page-writing box with its title is not left on the screen"
[[ "$(sed -n "$((title_row + 1))p" <<<"$screen")" =~ ^║\ +╚═{38}╝\ +║$ ]] ||
  tt_fail "the page-writing box is not whole on the screen"
odd_pages=$(whole_pages_in "$TT_DIR/work/BIG.1ST") || exit 1
even_pages=$(whole_pages_in "$TT_DIR/work/BIG.2ND") || exit 1
[ "$odd_pages" -ge 1 ] && [ $((odd_pages - even_pages)) -ge 0 ] && [ $((odd_pages - even_pages)) -le 1 ] ||
  tt_fail "$odd_pages odd and $even_pages even pages were written"
[ $((odd_pages + even_pages)) -lt "$all_pages" ] || tt_fail "ESC came after the last page; use a larger input"
[ "$(last_page_number "$TT_DIR/work/BIG.1ST")" = $((2 * odd_pages - 1)) ] || tt_fail "BIG.1ST does not end with its last page"
[ "$even_pages" = 0 ] || [ "$(last_page_number "$TT_DIR/work/BIG.2ND")" = $((2 * even_pages)) ] ||
  tt_fail "BIG.2ND does not end with its last page"
[ ! -s "$TT_DIR/run.err" ] || tt_fail "after ESC, with the windows left, it printed: $(cat "$TT_DIR/run.err")"
echo "ok: ESC after $((odd_pages + even_pages)) of $all_pages pages: whole pages kept, the windows left visible"

# Both page files hold whole pages, the odd file as many as the even one or one more.
expect_paired_pages() {
  local odd even
  odd=$(whole_pages_in "$TT_DIR/work/BIG.1ST") || exit 1
  even=$(whole_pages_in "$TT_DIR/work/BIG.2ND") || exit 1
  [ $((odd - even)) -ge 0 ] && [ $((odd - even)) -le 1 ] || tt_fail "$1: $odd odd and $even even pages were written"
  [ $((odd + even)) -gt 0 ] || tt_fail "$1: nothing was written"
  [ $((odd + even)) -lt "$all_pages" ] || tt_fail "$1 came after the last page; use a larger input"
  echo $((odd + even))
}

# The message names the pages that each page file kept, as they are on disk.
expect_kept_told() {
  local told
  told=$(grep -o "ended by signal [0-9]* ([^)]*); the page files keep whole pages of this run: [0-9]* odd, [0-9]* even" <<<"$2")
  [ -n "$told" ] || tt_fail "$1: no message of the pages kept in: $2"
  [[ "$told" == *": $(whole_pages_in "$TT_DIR/work/BIG.1ST") odd, $(whole_pages_in "$TT_DIR/work/BIG.2ND") even" ]] ||
    tt_fail "$1: the message says '$told'"
}

for signal in TERM HUP QUIT XCPU PWR RTMIN+3; do
  start_writing
  kill -s "$signal" "$(tt_pid)"
  tt_expect_status $((128 + $(kill -l "$signal")))
  tt_expect_restored
  pages=$(expect_paired_pages "SIG$signal") || exit 1
  expect_kept_told "SIG$signal" "$(cat "$TT_DIR/run.err")"
  echo "ok: SIG$signal while writing: terminal given back, $pages whole pages in the page files, paired and told"
done

# Batch mode, ended when the odd page file has reached a given size.
point=0
for signal in TERM INT HUP ALRM XCPU QUIT; do
  rm -f "$TT_DIR/work/BIG.1ST" "$TT_DIR/work/BIG.2ND"
  bytes=$(((point % 3) * (24 << 20) + 1))
  point=$((point + 1))
  (cd "$TT_DIR/work" && exec "$PAGETWIN" --batch --quiet big.txt 2> "$TT_DIR/batch.err") &
  pid=$!
  while kill -0 "$pid" 2> /dev/null && [ "$(stat -c %s "$TT_DIR/work/BIG.1ST" 2> /dev/null || echo 0)" -lt "$bytes" ]; do
    sleep 0.005
  done
  kill -s "$signal" "$pid" 2> /dev/null
  status=0
  wait "$pid" || status=$?
  [ "$status" = $((128 + $(kill -l "$signal"))) ] || tt_fail "batch, SIG$signal after $bytes bytes: status $status"
  grep -q "^pagetwin: big.txt: ended by signal $(kill -l "$signal") " "$TT_DIR/batch.err" ||
    tt_fail "batch, SIG$signal: the message is $(cat "$TT_DIR/batch.err")"
  pages=$(expect_paired_pages "batch, SIG$signal") || exit 1
  expect_kept_told "batch, SIG$signal" "$(cat "$TT_DIR/batch.err")"
  echo "ok: batch, SIG$signal once BIG.1ST held $bytes bytes: status $status, $pages whole pages, paired"
done

[ "$(e2e_checksum "$TT_DIR/work/big.txt")" = "$before" ] || tt_fail "big.txt was changed"
echo "ok: big.txt ($input_lines lines) unchanged"
