# --print as a user runs it, against a private CUPS server: the fronts reach the
# printer, the turning window stands between the two jobs (with the stack's picture),
# the backs arrive in the paper path's order with the blank back, and the run ends
# with the closing box. Without any server: "No printer", then the closing box.
source "$2/lib.bash"
source "$2/e2e.bash"

e2e_start_print_server || exit 77

# The example report: three numbered pages, so the backs get a blank for page 3.
mkdir -p "$TT_DIR/work"
cp "$(dirname "$2")/../examples/report.txt" "$TT_DIR/work/report.txt"
# A printer that prints the upper side of the tray's sheet and lands it face down:
# the fronts in order, the stack put back as it is, the backs reversed.
tt_start 80 25 'exec "$PAGETWIN" --print=office --paper-path=tray-up,output-down report.txt' \
  -e CUPS_SERVER="$SERVER" -e XDG_CONFIG_HOME="$TT_DIR/config"
tt_go
e2e_through_to_printing
tt_wait_text "Ready to print"
tt_screen > "$TT_DIR/summary"
grep -qF "Paper:  A4" "$TT_DIR/summary" || tt_fail "the summary does not name the paper"
grep -qF "Sheets: 2" "$TT_DIR/summary" || tt_fail "the summary does not count 2 sheets"
tt_keys Enter

tt_wait_text "Any key prints the backs, Esc stops."
tt_screen > "$TT_DIR/turning"
[ -e "$CUPS_DIR/jobs/1" ] || tt_fail "the turning window came before the fronts were printed"
[ ! -e "$CUPS_DIR/jobs/2" ] || tt_fail "the backs were sent before the stack was turned"
grep -qF "2 sheets in all." "$TT_DIR/turning" || tt_fail "the turning window does not count the sheets"
grep -qF "1 sheet gets a blank back" "$TT_DIR/turning" || tt_fail "the turning window does not tell of the blank"
grep -qF "║ printer ╟──►  ▓▓▓▓▓▓▓▓▓▓" "$TT_DIR/turning" || tt_fail "the turning window has no picture"
grep -qF "without turning it over" "$TT_DIR/turning" || tt_fail "the turning window does not say to keep the stack as it is"
grep -qF "The tops of the pages go in first; the printed sides face" "$TT_DIR/turning" || tt_fail "the turning window does not say which edge goes in"
# For the README: the turning window as the user sees it.
[ -z "${PAGETWIN_CAPTURE:-}" ] || cp "$TT_DIR/turning" "$PAGETWIN_CAPTURE"
tt_keys Space

tt_wait_text "Did every sheet come out right?"
tt_keys Enter
tt_wait_pattern "║ +PAGETWIN +║"
tt_keys Escape
tt_expect_status 1
tt_expect_restored
tt_wait_until "the backs job" test -e "$CUPS_DIR/jobs/2"
cmp -s "$CUPS_DIR/jobs/1" "$TT_DIR/work/REPORT.1ST" || tt_fail "the fronts job differs from REPORT.1ST"
{
  for ((i = 0; i < 66; i++)); do printf '\r\n'; done
  cat "$TT_DIR/work/REPORT.2ND"
} > "$TT_DIR/backs.expected"
cmp -s "$CUPS_DIR/jobs/2" "$TT_DIR/backs.expected" || tt_fail "the backs job is not a blank page and REPORT.2ND"
echo "ok: both passes printed, the turning window between them, the backs reversed with their blank"

# No print server at all: the message right after the banner, before the first
# question, then the designed closing; nothing is written.
rm -f "$TT_DIR/work/REPORT."*
tt_start 80 25 'exec "$PAGETWIN" --print report.txt' -e CUPS_SERVER="$TT_DIR/no-server.sock"
tt_go
tt_wait_text "P A G E T W I N"
tt_keys Escape
tt_wait_text "No printer: no print server answers, or it knows none."
# Asked before the split: no page file is named, as none was made.
tt_shows "No page files were written, and nothing was printed." || tt_fail "the message does not say nothing was written"
tt_not_shows "REPORT.1ST" || tt_fail "the message names page files that were never made"
tt_keys Enter
tt_wait_pattern "║ +PAGETWIN +║"
tt_keys Escape
tt_expect_status 1
tt_expect_restored
[ ! -e "$TT_DIR/work/REPORT.1ST" ] && [ ! -e "$TT_DIR/work/REPORT.2ND" ] || tt_fail "page files were written"
echo "ok: no print server: \"No printer\" before the first question, then the closing box; nothing written"
