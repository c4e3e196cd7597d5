# Helpers of the end-to-end tests (e2e_*.sh), on top of lib.bash: the run of a file
# as a user types it, whole windows checked where they stand on the captured screen,
# and the page files compared with the expected ones in tests/fixtures/e2e.
#
# Sourced after lib.bash. A window is told as the program opens it: the outer
# top-left corner (row, column) and the inside width and height; its texts as
# "row|column|text" inside the border.

# The scripts that source this file read its variables (SC2034); a name that is an
# array in one function and a string in another is two locals (SC2178).
# shellcheck disable=SC2034,SC2178
E2E_FIXTURES=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../fixtures/e2e")
# Bash counts characters, not bytes, in the captured UTF-8 screens.
export LC_ALL=C.UTF-8

# The verdict and advice windows: geometry, then the texts.
E2E_FORMFEEDS=(7 9 60 7
  "1|2|  The file appears to have formfeeds in it.  This"
  "2|2|  means that the page contents were decided at the"
  "3|2|  time the file was created.  "
  "5|2|  Press any key to proceed.")
E2E_BLANK_PAGES=(7 9 60 7
  "1|2|  The file appears to have no formfeeds in it.  It has"
  "2|2|  blank lines at 66 line intervals indicating that "
  "3|2|  page breaks assume a standard page length."
  "5|2|  Press any key to proceed.")
E2E_NO_STRUCTURE=(2 9 60 18
  "1|2|  The file appears to be organized without either "
  "2|2|  forced formfeeds, or blanks between pages.  In other"
  "3|2|  words, if you printed this using a normal DOS COPY "
  "4|2|  or PRINT command, it would come out in one unbroken"
  "5|2|  strip, with the only possible breaks between pages "
  "6|2|  decided on by your printer - and most printers do"
  "7|2|  not necessarily provide those breaks."
  "9|2|  Pagetwin will set 58 lines to each page and"
  "10|2|  insert page numbers."
  "12|2|  Press: any key to proceed.")
E2E_PITCH10=(5 10 57 11
  "1|2|  The maximum line length found in the sample is"
  "2|2|  65 or less characters.  This will look best if"
  "3|2|  it is printed in 10 characters per inch or "
  "4|2|  Pica style.  This is the normal style that most"
  "5|2|  printers start out in when they are first turned"
  "6|2|  on.  Before printing your two output files, make"
  "7|2|  sure that your printer is set correctly."
  "9|12|  Press any key to continue...")
E2E_PITCH12=(5 10 57 10
  "1|2|  The maximum line length found in the sample is"
  "2|2|  greater than 65, but less than 84.  This will"
  "3|2|  look best if it is printed in 12 characters"
  "4|2|  per inch or Elite Style.  Set your printer to"
  "5|2|  this setting before printing your two output"
  "6|2|  files."
  "8|12|  Press any key to continue...")
E2E_PITCH17=(5 10 57 10
  "1|2|  The maximum line length found in the sample is"
  "2|2|  greater than 84, but less than 120.  This will"
  "3|2|  look best if it is printed in 17 characters"
  "4|2|  per inch or Compressed style.  Set your printer"
  "5|2|  to this setting before printing your two output"
  "6|2|  files."
  "8|12|  Press any key to continue...")

# Repeats `text` `count` times.
e2e_repeat() {
  local out=""
  for ((i = 0; i < $2; i++)); do out+=$1; done
  printf '%s' "$out"
}

# Checks that the screen in file `screen` shows a window: its double border and its
# inside, blank but for the texts. Fails naming the first row that differs.
e2e_expect_window() {
  local screen=$1 row=$2 col=$3 width=$4 height=$5
  shift 5
  local -a rows inside
  mapfile -t rows < "$screen"
  local blank r c text placed
  printf -v blank '%*s' "$width" ''
  for ((r = 0; r < height; r++)); do inside[r]=$blank; done
  for placed in "$@"; do
    IFS='|' read -r r c text <<<"$placed"
    inside[r]="${inside[r]:0:c}$text${inside[r]:c+${#text}}"
  done
  local line
  line=$(e2e_repeat "═" "$width")
  local -a expected=("╔$line╗")
  for ((r = 0; r < height; r++)); do expected+=("║${inside[r]}║"); done
  expected+=("╚$line╝")
  for ((r = 0; r < ${#expected[@]}; r++)); do
    local shown="${rows[row + r]:-}"
    printf -v shown '%-*s' $((col + width + 2)) "$shown"
    shown=${shown:col:width+2}
    [ "$shown" = "${expected[r]}" ] ||
      tt_fail "screen row $((row + r)), columns $col to $((col + width + 1)): \"$shown\", expected \"${expected[r]}\""
  done
}

# The main window's frame and the status line around whatever is open.
e2e_expect_frame() {
  local -a rows
  mapfile -t rows < "$1"
  [[ "${rows[0]}" =~ ^╔═+\ Pagetwin\ ═+╗\ *$ ]] || tt_fail "the main window's top border is \"${rows[0]}\""
  [[ "${rows[23]}" =~ ^╚═{78}╝\ *$ ]] || tt_fail "the main window's bottom border is \"${rows[23]}\""
  [[ "${rows[24]}" == "                 Press F1 for help, or ESC to end processing"* ]] ||
    tt_fail "the status line is \"${rows[24]}\""
}

# The pane's cells where the program centres its 80 x 25 screen (or 80 x 24 on a
# pane of 24 rows), one line per row without trailing blanks; with `outside`: what the
# pane shows around it, without blanks. From the pane now, or from a screen kept in
# the file given second.
e2e_centred_screen() {
  set -- "${1:-inside}" "${2:-}"
  local size width height rows=25
  size=$(tt_tmux display-message -p -t "$TT_TARGET" '#{pane_width} #{pane_height}')
  read -r width height <<<"$size"
  [ "$height" = 24 ] && rows=24
  local top=$(((height - rows) / 2)) left=$(((width - 80) / 2)) line r=0
  ((top < 0)) && top=0
  ((left < 0)) && left=0
  while IFS= read -r line; do
    if [ "$1" = outside ]; then
      if ((r >= top && r < top + rows)); then line="${line:0:left}${line:left+80}"; fi
      printf '%s' "${line// /}"
    elif ((r >= top && r < top + rows)); then
      line="${line:left:80}"
      printf '%s\n' "${line%"${line##*[! ]}"}"
    fi
    r=$((r + 1))
  done < <(if [ -n "${2:-}" ]; then cat "$2"; else tt_screen; fi)
}

# Waits until the pane shows `text` and has stopped changing (the program may send a
# frame in parts), then keeps the screen in $TT_DIR/<name>, and with its colours in
# $TT_DIR/<name>.colours.
e2e_capture_at() {
  tt_wait_text "$2"
  local deadline=$((SECONDS + TT_TIMEOUT))
  tt_screen > "$TT_DIR/$1"
  until sleep 0.05 && tt_screen | cmp -s - "$TT_DIR/$1"; do
    [ "$SECONDS" -lt "$deadline" ] || tt_fail "the screen does not settle after showing \"$2\""
    tt_screen > "$TT_DIR/$1"
  done
  tt_screen -e > "$TT_DIR/$1.colours"
}

# The start of a run of a file as a user types it: Esc through the banner and the
# formfeed check, then the verdict window showing `text`, kept as $TT_DIR/verdict.
e2e_to_verdict() {
  tt_wait_text "P A G E T W I N"
  tt_keys Escape
  tt_wait_text "for formfeeds"
  tt_keys Escape
  e2e_capture_at verdict "$1"
}

# A run of a file as a user types it, from the banner to the end: Esc through the
# banner and the formfeed check, `verdict_key` at the verdict window, `advice_key`
# at the advice, Esc at the closing box. The verdict and the advice screens are kept
# in $TT_DIR/verdict and $TT_DIR/advice; the window definitions name what each shows.
e2e_run_through() {
  local verdict_key=$1 advice_key=$2 verdict_text=$3 advice_text=$4
  e2e_to_verdict "$verdict_text"
  tt_keys "$verdict_key"
  e2e_capture_at advice "$advice_text"
  tt_keys "$advice_key"
  tt_wait_pattern "║ +PAGETWIN +║"
  tt_keys Escape
  tt_expect_status 1
}

# The file's bytes are those of the expected file.
e2e_expect_same_bytes() {
  [ -f "$1" ] || tt_fail "$1 was not written"
  cmp "$1" "$2" >&2 || tt_fail "$1 differs from the expected $2"
}

e2e_checksum() { sha256sum < "$1" | cut -d' ' -f1; }

# Every line of the file ends in CR LF: no line feed without its carriage return,
# and the file ends with a line feed (or is empty).
e2e_expect_whole_crlf_lines() {
  [ -f "$1" ] || tt_fail "$1 was not written"
  local bare
  bare=$(LC_ALL=C grep -c -v $'\r$' "$1")
  [ "$bare" = 0 ] || tt_fail "$1 has $bare lines that do not end in CR LF"
  [ ! -s "$1" ] || [ "$(tail -c 1 "$1" | od -An -tx1 | tr -d ' ')" = 0a ] || tt_fail "$1 ends inside a line"
}

# A large input without page structure, about `mib` MiB of whole lines of 64
# characters, made in the pane's working directory; it goes away with the test's
# directory.
e2e_make_large_input() {
  local name=$1 mib=$2
  mkdir -p "$TT_DIR/work"
  yes "a line of a long report that has no page structure of its own..." | head -n $(((mib << 20) / 64)) \
    > "$TT_DIR/work/$name"
}

# Starts the tests' private print server (pagetwin_print_fixture beside the program)
# in $TT_DIR/cups, with $SERVER naming it and $CUPS_DIR its directory; it stops when
# the test ends. False, after saying why, where this build cannot print or the server
# cannot run. With --silent the server takes connections and never answers.
e2e_start_print_server() {
  local fixture
  fixture=$(dirname "$PAGETWIN")/tests/pagetwin_print_fixture
  [ -x "$fixture" ] || { echo "skipped: no print fixture (built without libcups)"; return 1; }
  command -v /usr/sbin/cupsd > /dev/null || { echo "skipped: cupsd is missing (Debian package cups)"; return 1; }
  # The server's filters run as another user and reach its spool through here.
  chmod 755 "$TT_DIR"
  CUPS_DIR=$TT_DIR/cups
  "$fixture" "$@" "$CUPS_DIR" &
  E2E_PRINT_SERVER_PID=$!
  trap e2e_stop_print_server EXIT
  tt_wait_until "the print server" test -e "$CUPS_DIR/ready" -o -e "$CUPS_DIR/skip"
  if [ -e "$CUPS_DIR/skip" ]; then
    echo "skipped: $(cat "$CUPS_DIR/skip")"
    return 1
  fi
  SERVER=$(cat "$CUPS_DIR/ready")
}
e2e_stop_print_server() {
  kill "$E2E_PRINT_SERVER_PID" 2> /dev/null
  wait "$E2E_PRINT_SERVER_PID" 2> /dev/null
  tt_cleanup
}

# From the banner of the example report through the verdict and the advice to where
# printing begins.
e2e_through_to_printing() {
  tt_wait_text "P A G E T W I N"
  tt_keys Escape
  tt_wait_text "Pagetwin will set 58 lines to each page"
  tt_keys Enter
  tt_wait_text "Press any key to continue..."
  tt_keys Enter
}
