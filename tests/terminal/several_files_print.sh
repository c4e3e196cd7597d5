# Several files with --print, against a private CUPS server: all their pages go to
# the printer in one stack with one turn, each file from a sheet of its own and an
# odd count's last sheet with a blank back; the summary and the turning window count
# the sheets of them all, the question after the backs counts them across the files,
# and --reprint of the same names prints the stack again from the page files.
source "$2/lib.bash"
source "$2/e2e.bash"

e2e_start_print_server || exit 0

# The example report (3 pages), then 2 pages and 4 pages of plain text.
mkdir -p "$TT_DIR/work"
cp "$(dirname "$2")/../examples/report.txt" "$TT_DIR/work/report.txt"
for n in 100:two.txt 200:three.txt; do
  for ((i = 1; i <= ${n%:*}; i++)); do echo "${n#*:} line $i of a plain text file"; done > "$TT_DIR/work/${n#*:}"
done

# Page N (from 1) of a page file of 66-line pages, and a blank page.
page_of() { sed -n "$((($2 - 1) * 66 + 1)),$(($2 * 66))p" "$TT_DIR/work/$1"; }
blank_page() { for ((i = 0; i < 66; i++)); do printf '\r\n'; done; }
expect_job() {
  cmp -s "$CUPS_DIR/jobs/$1" "$TT_DIR/expected" || tt_fail "job $1 is not $2"
}

# A printer that prints the upper side of the tray's sheet and lands it face down:
# the fronts in order, the stack put back as it is, the backs reversed.
tt_start 80 25 'exec "$PAGETWIN" --print=office --paper-path=tray-up,output-down report.txt two.txt three.txt' \
  -e CUPS_SERVER="$SERVER" -e XDG_CONFIG_HOME="$TT_DIR/config"
tt_go
tt_wait_text "P A G E T W I N"
tt_keys Escape
for name in report two three; do
  tt_wait_text "Pagetwin will set 58 lines to each page"
  tt_keys Enter
  tt_wait_text "The maximum line length found in the sample"
  [ ! -e "$CUPS_DIR/jobs/1" ] || tt_fail "printing began before the last file was split"
  tt_keys Enter
done
tt_wait_text "Ready to print"
tt_screen > "$TT_DIR/summary"
grep -qF "Sheets: 5" "$TT_DIR/summary" || tt_fail "the summary does not count the 5 sheets of the three files"
tt_keys Enter
tt_wait_text "Any key prints the backs, Esc stops."
tt_screen > "$TT_DIR/turning"
grep -qF "5 sheets in all." "$TT_DIR/turning" || tt_fail "the turning window does not count the stack's sheets"
grep -qF "1 sheet gets a blank back" "$TT_DIR/turning" || tt_fail "the turning window does not tell of the blank back"
[ ! -e "$CUPS_DIR/jobs/2" ] || tt_fail "the backs were sent before the stack was turned"
tt_keys Space
tt_wait_text "Did every sheet come out right?"
tt_wait_text "(1 to 5)"
# Sheet 3, two.txt's first, jammed: from it to the end again, both sides.
tt_keys 3 Enter
tt_wait_text "Put 3 blank sheets in the paper tray."
tt_keys Space
tt_wait_text "Any key prints the backs, Esc stops."
tt_keys Space
tt_wait_text "In the stack set aside, throw away the wrong ones,"
tt_keys Space
tt_wait_text "(1 to 5)"
tt_keys Enter
tt_wait_pattern "║ +PAGETWIN +║"
tt_keys Escape
tt_expect_status 1
tt_expect_restored
tt_wait_until "the last backs job" test -e "$CUPS_DIR/jobs/4"

# Sheets 1 to 5: report 1|2, report 3|blank, two 1|2, three 1|2, three 3|4.
cat "$TT_DIR/work/REPORT.1ST" "$TT_DIR/work/TWO.1ST" "$TT_DIR/work/THREE.1ST" > "$TT_DIR/expected"
expect_job 1 "the fronts of the three files in order"
{ page_of THREE.2ND 2; page_of THREE.2ND 1; page_of TWO.2ND 1; blank_page; page_of REPORT.2ND 1; } > "$TT_DIR/expected"
expect_job 2 "the backs reversed, with report.txt's blank back"
cat "$TT_DIR/work/TWO.1ST" "$TT_DIR/work/THREE.1ST" > "$TT_DIR/expected"
expect_job 3 "the fronts from sheet 3 on"
{ page_of THREE.2ND 2; page_of THREE.2ND 1; page_of TWO.2ND 1; } > "$TT_DIR/expected"
expect_job 4 "the backs from sheet 3 on, reversed"
[ ! -e "$CUPS_DIR/jobs/5" ] || tt_fail "more jobs than the stack and its sheets again"
grep -qF "pagetwin: THREE.2ND: 2 even pages of this run (2 in the file)" "$TT_DIR/closing" ||
  tt_fail "the page files are not named after the print"
echo "ok: three files in one stack, one turn, the jam question counting across them"

# --reprint of the same names: sheets 2 and 3 of the stack, from the page files.
tt_start 80 25 'exec "$PAGETWIN" --reprint=office --paper-path=tray-up,output-down --sheets=2-3 report.txt two.txt three.txt' \
  -e CUPS_SERVER="$SERVER" -e XDG_CONFIG_HOME="$TT_DIR/config"
tt_go
tt_wait_text "P A G E T W I N"
tt_keys Escape
tt_wait_text "Ready to print"
tt_keys Enter
tt_wait_text "Any key prints the backs, Esc stops."
tt_screen > "$TT_DIR/turning"
grep -qF "2 sheets in all." "$TT_DIR/turning" || tt_fail "the reprint's turning window does not count 2 sheets"
tt_keys Space
tt_wait_text "Did every sheet come out right?"
tt_keys Enter
tt_wait_pattern "║ +PAGETWIN +║"
tt_keys Escape
tt_expect_status 1
tt_expect_restored
tt_wait_until "the reprint's backs job" test -e "$CUPS_DIR/jobs/6"
{ page_of REPORT.1ST 2; page_of TWO.1ST 1; } > "$TT_DIR/expected"
expect_job 5 "sheets 2 and 3's fronts"
{ page_of TWO.2ND 1; blank_page; } > "$TT_DIR/expected"
expect_job 6 "sheets 2 and 3's backs, reversed"
[ ! -s "$TT_DIR/closing" ] || tt_fail "a reprint named page files it did not write: $(cat "$TT_DIR/closing")"
echo "ok: --reprint of three names prints sheets of the same stack"
