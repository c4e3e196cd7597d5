# The same run of a file without page structure on different terminals: 80 x 25
# gives the reference screens; a second argument gives the same screens, colours
# included; 200 x 60 draws them in the middle with nothing around them; a monochrome terminal shows the same windows without colours; resizes
# during the pauses and under the verdict window redraw the whole screen and the
# run goes on. Every run writes the expected page files.
source "$2/lib.bash"
source "$2/e2e.bash"

verdict_text="${E2E_NO_STRUCTURE[4]#*|*|}"
advice_text="${E2E_PITCH12[5]#*|*|}"

# A fresh working directory holding report.txt.
fresh_input() {
  rm -rf "$TT_DIR/work"
  mkdir -p "$TT_DIR/work"
  cp "$E2E_FIXTURES/report.txt" "$TT_DIR/work/report.txt"
}

# The run ended as it should and left the expected page files and the input as it was.
expect_finished_run() {
  tt_expect_restored
  e2e_expect_same_bytes "$TT_DIR/work/REPORT.1ST" "$E2E_FIXTURES/expected/REPORT.1ST"
  e2e_expect_same_bytes "$TT_DIR/work/REPORT.2ND" "$E2E_FIXTURES/expected/REPORT.2ND"
  cmp -s "$TT_DIR/work/report.txt" "$E2E_FIXTURES/report.txt" || tt_fail "report.txt was changed"
}

fresh_input
tt_start 80 25 'exec "$PAGETWIN" report.txt'
tt_go
tt_wait_text "P A G E T W I N"
tt_keys Escape
tt_wait_text "for formfeeds"
tt_keys Escape
e2e_capture_at verdict "$verdict_text"
tt_keys Enter
e2e_capture_at advice "$advice_text"
tt_keys Enter
tt_wait_pattern "║ +PAGETWIN +║"
tt_keys Escape
tt_expect_status 1
expect_finished_run
e2e_expect_window "$TT_DIR/verdict" "${E2E_NO_STRUCTURE[@]}"
e2e_expect_window "$TT_DIR/advice" "${E2E_PITCH12[@]}"
for screen in verdict advice; do
  mv "$TT_DIR/$screen" "$TT_DIR/reference.$screen"
  mv "$TT_DIR/$screen.colours" "$TT_DIR/reference.$screen.colours"
done
echo "ok: 80 x 25, the reference screens"

# A second argument: the same screens, colours included.
fresh_input
tt_start 80 25 'exec "$PAGETWIN" report.txt repaint'
tt_go
e2e_run_through Enter Enter "$verdict_text" "$advice_text"
expect_finished_run
for screen in verdict advice; do
  diff -u "$TT_DIR/reference.$screen.colours" "$TT_DIR/$screen.colours" >&2 ||
    tt_fail "with a second argument the $screen screen differs"
done
echo "ok: a second argument, the same screens and colours"

# 200 x 60: the 80 x 25 screens in the middle, blank around them.
fresh_input
tt_start 200 60 'exec "$PAGETWIN" report.txt'
tt_go
e2e_run_through Enter Enter "$verdict_text" "$advice_text"
expect_finished_run
for screen in verdict advice; do
  diff -u <(sed 's/ *$//' "$TT_DIR/reference.$screen") <(e2e_centred_screen inside "$TT_DIR/$screen") >&2 ||
    tt_fail "on 200 x 60 the $screen screen differs in the middle 80 x 25"
  [ "$(sed -n 18p "$TT_DIR/$screen" | cut -c1-60 | tr -d ' ')" = "" ] && [[ "$(sed -n 18p "$TT_DIR/$screen")" == *╔* ]] ||
    tt_fail "on 200 x 60 the $screen screen does not start at row 17, column 60"
  outside=$(e2e_centred_screen outside "$TT_DIR/$screen")
  [ -z "$outside" ] || tt_fail "on 200 x 60 the $screen screen shows \"$outside\" outside the middle 80 x 25"
done
echo "ok: 200 x 60, drawn in the middle"

# A terminal without colours: the same windows, in reverse video and bold only.
fresh_input
tt_start 80 25 'exec env TERM=xterm-mono "$PAGETWIN" report.txt'
tt_go
e2e_run_through Enter Enter "$verdict_text" "$advice_text"
expect_finished_run
e2e_expect_frame "$TT_DIR/verdict"
e2e_expect_window "$TT_DIR/verdict" "${E2E_NO_STRUCTURE[@]}"
e2e_expect_window "$TT_DIR/advice" "${E2E_PITCH12[@]}"
# Black on light grey is reverse video; no colour reaches the terminal.
[[ "$(sed -n 4p "$TT_DIR/verdict.colours")" =~ $'\e'\[([0-9]+\;)*7m ]] ||
  tt_fail "without colours the verdict window is not in reverse video"
grep -qE $'\e\\[(3|4|9|10)[0-7]m' "$TT_DIR/verdict.colours" "$TT_DIR/advice.colours" &&
  tt_fail "colours were sent to a terminal without colours"
echo "ok: monochrome terminal, the same windows"

# Resizes: shrunk and grown again during the banner's pause, the formfeed check's
# pause and under the verdict, the whole screen comes back each time.
# tmux may tell the pane's terminal of a new size some time after the window took it.
terminal_size_is() { [ "$(stty -F "$(tt_tmux display-message -p -t "$TT_TARGET" '#{pane_tty}')" size)" = "$2 $1" ]; }
resize_to() {
  tt_tmux resize-window -t "$TT_TARGET" -x "$1" -y "$2"
  tt_wait_until "the terminal to be $1 x $2" terminal_size_is "$1" "$2"
}
shows_centred() {
  local screen
  screen=$(e2e_centred_screen)
  grep -qF -- "$1" <<<"$screen" && [[ "$(sed -n 1p <<<"$screen")" =~ ^╔═+\ Pagetwin\ ═+╗$ ]] &&
    [[ "$(sed -n 24p <<<"$screen")" =~ ^╚═{78}╝$ ]] &&
    [[ "$(sed -n 25p <<<"$screen")" == *"Press F1 for help, or ESC to end processing"* ]] &&
    [ -z "$(e2e_centred_screen outside)" ]
}
fresh_input
tt_start 80 25 'exec "$PAGETWIN" report.txt'
tt_go
tt_wait_text "P A G E T W I N"
resize_to 60 15
resize_to 100 30
tt_wait_until "the banner redrawn after a resize" shows_centred "in separate files."
tt_keys Escape
tt_wait_text "for formfeeds"
resize_to 70 20
resize_to 80 25
tt_wait_until "the formfeed check redrawn after a resize" shows_centred "for formfeeds"
tt_keys Escape
tt_wait_text "$verdict_text"
resize_to 40 10
resize_to 90 27
tt_wait_until "the verdict redrawn after a resize" shows_centred "  Press: any key to proceed."
e2e_centred_screen > "$TT_DIR/verdict"
e2e_expect_window "$TT_DIR/verdict" "${E2E_NO_STRUCTURE[@]}"
resize_to 80 25
tt_keys Enter
e2e_capture_at advice "$advice_text"
diff -u "$TT_DIR/reference.advice" "$TT_DIR/advice" >&2 || tt_fail "the advice differs after the resizes"
tt_keys Enter
tt_wait_pattern "║ +PAGETWIN +║"
tt_keys Escape
tt_expect_status 1
expect_finished_run
echo "ok: resizes during pauses and under the verdict, the run goes on"
