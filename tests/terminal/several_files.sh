# Several files in one full-screen run, as a user types `pagetwin *.txt`: each file
# gets its verdict and its advice in turn, after one banner and before one closing
# box; the page files are those that batch mode writes for each; and once the
# screen is given back, one line names each page file. A later name that is no file
# is a usage error before any screen.
source "$2/lib.bash"
source "$2/e2e.bash"

# Three files of no structure, split into pages of 58 lines: the example report (3
# pages, an odd count), then 2 pages and 4 pages of short lines.
make_inputs() {
  mkdir -p "$1"
  cp "$(dirname "$2")/../examples/report.txt" "$1/report.txt"
  for n in 100:two.txt 200:three.txt; do
    for ((i = 1; i <= ${n%:*}; i++)); do echo "${n#*:} line $i of a plain text file"; done > "$1/${n#*:}"
  done
}
make_inputs "$TT_DIR/work" "$2"
make_inputs "$TT_DIR/alone" "$2"
(cd "$TT_DIR/alone" && "$PAGETWIN" --batch --quiet report.txt two.txt three.txt) || tt_fail "batch mode failed"

# Each file from its formfeed check through its verdict and its advice, and any
# window given between them (the text it shows).
through_one_file() {
  tt_wait_text "Pagetwin will set 58 lines to each page"
  tt_keys Enter
  if [ -n "${1:-}" ]; then
    tt_wait_text "$1"
    tt_keys Enter
  fi
  tt_wait_text "The maximum line length found in the sample"
  tt_keys Enter
}

tt_start 80 25 'exec "$PAGETWIN" report.txt two.txt three.txt'
tt_go
tt_wait_text "P A G E T W I N"
tt_keys Escape
banners=0
for name in report two three; do
  through_one_file
  tt_not_shows "P A G E T W I N" || banners=$((banners + 1))
done
[ "$banners" = 0 ] || tt_fail "the banner came again"
tt_wait_pattern "║ +PAGETWIN +║"
tt_keys Escape
tt_expect_status 1
tt_expect_restored
for base in REPORT TWO THREE; do
  for ext in 1ST 2ND; do
    cmp -s "$TT_DIR/work/$base.$ext" "$TT_DIR/alone/$base.$ext" || tt_fail "$base.$ext differs from batch mode's"
  done
done
cat > "$TT_DIR/closing.expected" <<'LINES'
pagetwin: REPORT.1ST: 2 odd pages of this run (2 in the file)
pagetwin: REPORT.2ND: 1 even page of this run (1 in the file)
pagetwin: TWO.1ST: 1 odd page of this run (1 in the file)
pagetwin: TWO.2ND: 1 even page of this run (1 in the file)
pagetwin: THREE.1ST: 2 odd pages of this run (2 in the file)
pagetwin: THREE.2ND: 2 even pages of this run (2 in the file)
LINES
diff -u "$TT_DIR/closing.expected" "$TT_DIR/closing" >&2 || tt_fail "the closing lines differ"
echo "ok: three files split in turn, one banner and one closing box, the page files named"

# Again: the lines say that this run appended; --quiet leaves them out.
tt_start 80 25 'exec "$PAGETWIN" report.txt two.txt three.txt'
tt_go
tt_wait_text "P A G E T W I N"
tt_keys Escape
through_one_file "The odd page file was one page ahead"
through_one_file
through_one_file
tt_wait_pattern "║ +PAGETWIN +║"
tt_keys Escape
tt_expect_status 1
tt_expect_restored
# A line longer than the terminal is wrapped: the pane's lines are joined again.
tt_screen -J > "$TT_DIR/joined"
grep -qxF "pagetwin: REPORT.1ST: 2 odd pages of this run, appended (4 in the file)" "$TT_DIR/joined" ||
  tt_fail "the line does not say that REPORT.1ST was appended to"
grep -qxF "pagetwin: REPORT.2ND: 1 even page of this run, appended after a blank page that keeps the pairs (3 in the file)" \
  "$TT_DIR/joined" || tt_fail "the line does not tell of REPORT.2ND's blank page"
tt_start 80 25 'exec "$PAGETWIN" --quiet --replace report.txt'
tt_go
tt_wait_text "P A G E T W I N"
tt_keys Escape
through_one_file
tt_wait_pattern "║ +PAGETWIN +║"
tt_keys Escape
tt_expect_status 1
tt_expect_restored
[ ! -s "$TT_DIR/closing" ] || tt_fail "--quiet printed: $(cat "$TT_DIR/closing")"
echo "ok: an appending run says so, --quiet prints nothing"

# A mistyped first name: the one line says why nothing was written.
tt_start 80 25 'exec "$PAGETWIN" nosuch.txt'
tt_go
tt_wait_text "P A G E T W I N"
tt_keys Escape
tt_wait_text "be opened."
tt_keys Escape
tt_wait_pattern "║ +PAGETWIN +║"
tt_keys Escape
tt_expect_status 1
tt_expect_restored
grep -qxF "pagetwin: nosuch.txt: cannot be opened: No such file or directory" \
  "$TT_DIR/closing" || tt_fail "no line says why nothing was written: $(cat "$TT_DIR/closing")"
echo "ok: a name that cannot be opened leaves its line on the terminal"

# A later operand that names no file, after the repaint argument: a usage error.
out=$(cd "$TT_DIR/work" && "$PAGETWIN" report.txt bios nosuch.txt 2>&1 < /dev/null)
status=$?
[ "$status" = 2 ] || tt_fail "status $status for an operand left over, expected 2"
grep -qF "pagetwin: nosuch.txt: no such file" <<< "$out" || tt_fail "the usage error does not name nosuch.txt: $out"
echo "ok: an operand left over is a usage error"
