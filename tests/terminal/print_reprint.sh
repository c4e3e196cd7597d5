# --print twice prints only each run's own pages, although the second run appends to
# the page files, and the question after the backs prints again from the sheet that
# went wrong; --reprint --sheets=2- then prints the page files again from sheet 2
# on, both sides, without splitting.
source "$2/lib.bash"
source "$2/e2e.bash"

e2e_start_print_server || exit 77

mkdir -p "$TT_DIR/work"
cp "$(dirname "$2")/../examples/report.txt" "$TT_DIR/work/report.txt"

# One run of the program with ARGS, through the summary (whose text is kept in
# $TT_DIR/summary.N) and the turning window, to its end.
print_run() {
  local n=$1
  shift
  tt_start 80 25 "exec \"\$PAGETWIN\" $*" -e CUPS_SERVER="$SERVER" -e XDG_CONFIG_HOME="$TT_DIR/config"
  tt_go
  if [ "$n" = 2 ]; then
    # Appending: the pairing's notice of the blank page comes before the advice.
    tt_wait_text "P A G E T W I N"
    tt_keys Escape
    tt_wait_text "Pagetwin will set 58 lines to each page"
    tt_keys Enter
    tt_wait_text "run's pages start on a sheet of their own."
    tt_keys Enter
    tt_wait_text "This will"
    tt_keys Enter
  elif [ "$n" = 1 ]; then
    e2e_through_to_printing
  fi
  tt_wait_text "Ready to print"
  tt_screen > "$TT_DIR/summary.$n"
  tt_keys Enter
  tt_wait_text "Any key prints the backs, Esc stops."
  tt_keys Space
  tt_wait_text "Did every sheet come out right?"
  if [ "$n" = 1 ]; then
    # Sheet 2 jammed: it alone again (page 3, which has no back), then asked again.
    tt_keys 2 Enter
    tt_wait_until "the jammed sheet again" test -e "$CUPS_DIR/jobs/3"
    tt_wait_text "First sheet that went wrong (2 to 2)"
  fi
  tt_keys Enter
  tt_wait_pattern "║ +PAGETWIN +║"
  tt_keys Escape
  tt_expect_status 1
  tt_expect_restored
}

print_run 1 --print=office --paper-path=tray-down,output-down report.txt
cp "$TT_DIR/work/REPORT.1ST" "$TT_DIR/first.1ST"
grep -qF "Sheets: 2" "$TT_DIR/summary.1" || tt_fail "the first run does not count 2 sheets"
tail -n +67 "$TT_DIR/first.1ST" > "$TT_DIR/sheet2.expected"
cmp -s "$CUPS_DIR/jobs/3" "$TT_DIR/sheet2.expected" || tt_fail "the jam question did not print sheet 2 again"
[ ! -e "$CUPS_DIR/jobs/4" ] || tt_fail "the jam question printed more than sheet 2's front"
echo "ok: the jam question printed sheet 2 again and asked again"

print_run 2 --print=office --paper-path=tray-down,output-down report.txt
tt_wait_until "the second run's backs" test -e "$CUPS_DIR/jobs/5"
grep -qF "Sheets: 2" "$TT_DIR/summary.2" || tt_fail "the second run counts more than its own 2 sheets"
cmp -s "$CUPS_DIR/jobs/1" "$CUPS_DIR/jobs/4" || tt_fail "the second run's fronts are not its own pages alone"
cmp -s "$CUPS_DIR/jobs/2" "$CUPS_DIR/jobs/5" || tt_fail "the second run's backs are not its own pages alone"
[ "$(wc -c < "$TT_DIR/work/REPORT.1ST")" -eq $((2 * $(wc -c < "$TT_DIR/first.1ST"))) ] ||
  tt_fail "the second run did not append to the page files"
echo "ok: --print twice: each run printed its own 2 sheets, the page files hold both"

# The page files now hold 4 sheets; from sheet 2 on is 3 of them.
print_run 3 --reprint=office --paper-path=tray-down,output-down --sheets=2- report.txt
tt_wait_until "the reprint's backs" test -e "$CUPS_DIR/jobs/7"
grep -qF "Sheets: 3" "$TT_DIR/summary.3" || tt_fail "the reprint does not count sheets 2 to 4"
tail -n +67 "$TT_DIR/work/REPORT.1ST" > "$TT_DIR/fronts.expected"
cmp -s "$CUPS_DIR/jobs/6" "$TT_DIR/fronts.expected" || tt_fail "the reprint's fronts are not sheets 2 to 4"
[ ! -e "$CUPS_DIR/jobs/8" ] || tt_fail "the reprint sent more than two jobs"
echo "ok: --reprint --sheets=2- printed sheets 2 to 4, both sides, without splitting"
