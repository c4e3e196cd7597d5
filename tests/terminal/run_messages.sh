# Messages that send the user the right way: `pagetwin -` with standard input on
# the terminal says a file or a pipe is wanted, and a folder that takes no new files
# names -o DIR, on the screen and in batch mode.
source "$2/lib.bash"

tt_start 80 25 'exec "$PAGETWIN" -'
tt_go
tt_wait_text "P A G E T W I N"
tt_keys Escape
tt_wait_text "be opened."
tt_shows "Standard input is a terminal, not a file or pipe." || tt_fail "the message does not say what is wrong"
tt_keys Escape
tt_wait_pattern "║ +PAGETWIN +║"
tt_keys Escape
tt_expect_status 1
tt_expect_restored
grep -qxF "pagetwin: -: cannot be opened: standard input is a terminal, not a file or pipe" "$TT_DIR/closing" ||
  tt_fail "no line tells why nothing was written: $(cat "$TT_DIR/closing")"
echo "ok: standard input on the terminal asks for a file or a pipe"

# A folder without write permission, for a user it applies to (root writes anywhere).
if [ "$(id -u)" != 0 ] || ! command -v setpriv > /dev/null; then
  echo "not checked: a read-only folder (it needs root and setpriv to act as another user)"
  exit 0
fi
mkdir -p "$TT_DIR/locked"
cp "$(dirname "$2")/../examples/report.txt" "$TT_DIR/locked/report.txt"
chmod 755 "$TT_DIR" "$TT_DIR/locked"
chmod 644 "$TT_DIR/locked/report.txt"
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
out=$(cd "$TT_DIR/locked" && as_nobody "$PAGETWIN" --batch report.txt 2>&1)
status=$?
[ "$status" = 5 ] || tt_fail "status $status for a folder that takes no page files, expected 5"
grep -qF "Permission denied" <<< "$out" && grep -qF -- "--output-dir=DIR" <<< "$out" ||
  tt_fail "the error does not name the remedy: $out"
# The full-screen run, in the same folder as the same user.
tt_start 80 25 'cd "$TT_DIR/locked" && exec setpriv --reuid=65534 --regid=65534 --clear-groups "$PAGETWIN" report.txt'
tt_go
tt_wait_text "P A G E T W I N"
tt_keys Escape
tt_wait_text "A page file couldn't be opened or created:"
tt_shows "-o DIR (--output-dir) puts them in another folder." || tt_fail "the window does not name the remedy"
tt_keys Enter
tt_wait_pattern "║ +PAGETWIN +║"
tt_keys Escape
tt_expect_status 1
tt_expect_restored
[ ! -e "$TT_DIR/locked/REPORT.1ST" ] || tt_fail "a page file was made"
echo "ok: a folder that takes no page files names -o DIR"
