# A terminal of 80 x 24: the same runs as on 80 x 25 show every window the same in
# rows 1 to 23, and row 24 folded: the main window's bottom border with the status
# line's words set into it, or, under a window that reaches the last row (the help
# pager), that window's last inside row, its bottom border lost. The banner, the help
# menu and a help topic, the usage, cannot-open and formfeed-check messages, the
# verdict, a page-file message, the advice and the closing box are compared, and,
# where this build prints, the printing windows (the paper-path menu, the summary,
# the turning window, "No printer"); ESC during page writing leaves the folded
# screen behind.
#
# The two heights run side by side, each in a process of its own with its own tmux
# server (and print server): `short_terminal.sh PAGETWIN DIR capture HEIGHT OUT`
# keeps that height's screens in OUT.
source "$2/lib.bash"
source "$2/e2e.bash"

status_line="                 Press F1 for help, or ESC to end processing"
folded_border="╚$(e2e_repeat ═ 15) Press F1 for help, or ESC to end processing $(e2e_repeat ═ 18)╝"

# The runs, each at the height given: screens kept as $TT_DIR/<height>.<name>.
run_without_argument() {
  tt_start 80 "$1" 'exec "$PAGETWIN"'
  tt_go
  e2e_capture_at "$1.banner" "P A G E T W I N"
  tt_keys F1
  e2e_capture_at "$1.menu" "Quick - Help"
  tt_keys Enter
  e2e_capture_at "$1.topic" "Esc to quit help"
  tt_keys Escape
  tt_wait_until "the menu after the topic" tt_not_shows "Esc to quit help"
  tt_keys Escape
  e2e_capture_at "$1.usage" "The program requires the name of an ASCII text"
  tt_keys Escape
  e2e_capture_at "$1.closing" "Thank you for using it."
  tt_keys Escape
  tt_expect_status 1
  tt_expect_restored
}
run_missing_file() {
  tt_start 80 "$1" 'exec "$PAGETWIN" missing.txt'
  tt_go
  tt_wait_text "P A G E T W I N"
  tt_keys Escape
  e2e_capture_at "$1.cannot_open" "The file you specified couldn't"
  tt_keys Escape
  tt_wait_text "Thank you for using it."
  tt_keys Escape
  tt_expect_status 1
  tt_expect_restored
}
run_report() {
  rm -rf "$TT_DIR/work"
  mkdir -p "$TT_DIR/work"
  cp "$E2E_FIXTURES/report.txt" "$TT_DIR/work/"
  [ "$2" = blocked ] && mkdir "$TT_DIR/work/REPORT.1ST"
  tt_start 80 "$1" 'exec "$PAGETWIN" report.txt'
  tt_go
  tt_wait_text "P A G E T W I N"
  tt_keys Escape
  if [ "$2" = blocked ]; then
    # Told right after the banner, before the first question.
    e2e_capture_at "$1.page_file" "A page file's name is not a plain file:"
  else
    e2e_capture_at "$1.formfeeds" "for formfeeds"
    tt_keys Escape
    e2e_capture_at "$1.verdict" "Press: any key to proceed."
    tt_keys Enter
    e2e_capture_at "$1.advice" "Press any key to continue..."
  fi
  tt_keys Enter
  tt_wait_text "Thank you for using it."
  tt_keys Escape
  tt_expect_status 1
  tt_expect_restored
}


# With --print, to the tests' print server, or to none.
through_to_printing() {
  tt_wait_text "P A G E T W I N"
  tt_keys Escape
  tt_wait_text "Press: any key to proceed."
  tt_keys Enter
  tt_wait_text "Press any key to continue..."
  tt_keys Enter
}
# run_print HEIGHT DIR: DIR/no-server.sock is where no server answers.
run_print() {
  rm -rf "$TT_DIR/work" "$TT_DIR/config"
  mkdir -p "$TT_DIR/work"
  cp "$E2E_FIXTURES/report.txt" "$TT_DIR/work/"
  tt_start 80 "$1" 'exec "$PAGETWIN" --print=office report.txt' -e CUPS_SERVER="$SERVER" \
    -e XDG_CONFIG_HOME="$TT_DIR/config"
  tt_go
  through_to_printing
  e2e_capture_at "$1.paper_path" "Pagetwin does not know yet how paper goes through"
  tt_keys Enter
  e2e_capture_at "$1.summary" "Ready to print"
  tt_keys Enter
  e2e_capture_at "$1.turning" "Any key prints the backs, Esc stops."
  tt_keys Space
  tt_wait_text "Did every sheet come out right?"
  tt_keys Enter
  tt_wait_text "Thank you for using it."
  tt_keys Escape
  tt_expect_status 1
  tt_expect_restored

  tt_start 80 "$1" 'exec "$PAGETWIN" --print report.txt' -e CUPS_SERVER="$2/no-server.sock"
  tt_go
  tt_wait_text "P A G E T W I N"
  tt_keys Escape
  e2e_capture_at "$1.no_printer" "No printer: no print server answers, or it knows none."
  tt_keys Enter
  tt_wait_text "Thank you for using it."
  tt_keys Escape
  tt_expect_status 1
  tt_expect_restored
}
# One height's screens, kept in $out; a file `printing.HEIGHT` there says that the printing
# windows are among them.
capture_height() {
  local height=$1 out=$2
  run_without_argument "$height"
  run_missing_file "$height"
  run_report "$height" written
  e2e_expect_same_bytes "$TT_DIR/work/REPORT.1ST" "$E2E_FIXTURES/expected/REPORT.1ST"
  e2e_expect_same_bytes "$TT_DIR/work/REPORT.2ND" "$E2E_FIXTURES/expected/REPORT.2ND"
  run_report "$height" blocked
  if e2e_start_print_server; then
    # The message names the missing socket: one name for both heights.
    run_print "$height" "$out"
    touch "$out/printing.$height"
  fi
  cp "$TT_DIR/$height".* "$out/"
}
if [ "${3:-}" = capture ]; then
  capture_height "$4" "$5"
  exit 0
fi

screens_dir=$TT_DIR/screens
mkdir -p "$screens_dir"
for height in 25 24; do
  bash "$0" "$1" "$2" capture "$height" "$screens_dir" &
  eval "capture_$height=\$!"
done
# ESC during page writing leaves the folded screen on the terminal's ordinary screen.
# The input is an endless, slow pipe, so that the pages are still being written
# whenever ESC comes, however fast the split.
rm -rf "$TT_DIR/work"
mkdir -p "$TT_DIR/work"
tt_start 80 24 'while :; do for i in 1 2 3 4 5 6 7 8 9 10; do echo "a line of an endless report"; done; sleep 0.02; done | "$PAGETWIN" -'
tt_go
e2e_to_verdict "Press: any key to proceed."
tt_keys Enter
tt_wait_text " Writing Page "
tt_keys Escape
tt_expect_status 1
tt_expect_same_tty
screen=$(tt_screen)
# The frame fills the terminal, so it has moved up one row for the line below it.
[ "$(sed -n 23p <<<"$screen")" = "$folded_border" ] || tt_fail "after ESC the folded row is \"$(sed -n 23p <<<"$screen")\""
grep -qE '^║ +╔═+ Writing Page [0-9]+ in STDIN\.(1ST|2ND) ═+╗ +║$' <<<"$screen" ||
  tt_fail "after ESC the page-writing box is not left on the screen"
echo "ok: ESC during page writing leaves the folded screen"

# shellcheck disable=SC2154  # set by the eval above
wait "$capture_25" || tt_fail "the runs on 80 x 25 failed"
# shellcheck disable=SC2154
wait "$capture_24" || tt_fail "the runs on 80 x 24 failed"
screens=(banner menu topic usage closing cannot_open formfeeds verdict page_file advice)
if [ -e "$screens_dir/printing.25" ] && [ -e "$screens_dir/printing.24" ]; then
  screens+=(paper_path summary turning no_printer)
fi

# `expected` and `reference` are arrays only in the helpers' own functions.
# shellcheck disable=SC2128,SC2178
for name in "${screens[@]}"; do
  reference="$screens_dir/25.$name" short="$screens_dir/24.$name"
  diff -u <(sed -n 1,23p "$reference") <(sed -n 1,23p "$short") >&2 || tt_fail "$name: rows 1 to 23 differ on 80 x 24"
  [ "$(wc -l < "$short")" = 24 ] || tt_fail "$name: the 80 x 24 screen has $(wc -l < "$short") rows"
  if [ "$(sed -n 25p "$reference")" = "$status_line" ] && [[ "$(sed -n 24p "$reference")" =~ ^╚═{78}╝$ ]]; then
    expected=$folded_border
  elif [[ "$(sed -n 25p "$reference")" =~ ^╚═+╝$ ]]; then
    expected=$(sed -n 24p "$reference")
  else
    tt_fail "$name: on 80 x 25 the last row is neither the status line nor a bottom border"
  fi
  [ "$(sed -n 24p "$short")" = "$expected" ] || tt_fail "$name: row 24 on 80 x 24 is \"$(sed -n 24p "$short")\", expected \"$expected\""
  echo "ok: $name on 80 x 24"
done
# The status line's words keep its colours, bright white (on the same blue), in the
# border's light cyan.
[[ "$(sed -n 24p "$screens_dir/24.banner.colours")" == *$'═\e[97m Press F1 for help, or ESC to end processing \e[96m═'* ]] ||
  tt_fail "the folded row's colours: $(sed -n 24p "$screens_dir/24.banner.colours" | cat -v)"
echo "ok: the folded status line in its own colours"

