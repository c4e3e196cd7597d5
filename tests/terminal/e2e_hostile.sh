# Hostile inputs where the real terminal matters: a file-size limit set in the shell
# (the program must report it, not die of SIGXFSZ, and cut both files back to whole pages); a name full of escape sequences,
# quotes, blanks, a leading dash and UTF-8, shown in a message without reaching the
# terminal as control codes; FIFOs as the input and as a page file, which must not
# freeze the screen at the open; binary data and a 10 MB line that must not upset
# the screen. Every run ends with status 1, the terminal as it was, and the input
# unchanged.
source "$2/lib.bash"
source "$2/e2e.bash"

# Ends a run whose last window before the closing box is showing: a key, then Esc.
finish_run() {
  tt_keys Enter
  tt_wait_pattern "║ +PAGETWIN +║"
  tt_keys Escape
  tt_expect_status 1
  tt_expect_restored
}

# A file-size limit of 64 blocks in the shell that runs the program.
mkdir -p "$TT_DIR/work"
for n in $(seq 1 5000); do echo "line $n of a report larger than the file-size limit"; done > "$TT_DIR/work/report.txt"
before=$(e2e_checksum "$TT_DIR/work/report.txt")
tt_start 80 25 'ulimit -f 64; exec "$PAGETWIN" report.txt'
tt_go
e2e_to_verdict "Press: any key to proceed."
tt_keys Enter
e2e_capture_at message "A page file couldn't be written:"
e2e_expect_window "$TT_DIR/message" 7 11 56 7 "1|3|A page file couldn't be written:" "2|5|REPORT.1ST" \
  "3|5|File too large" "5|3|They keep whole pages: 8 odd, 8 even." "6|3|Press any key to continue..."
finish_run
[ "$(e2e_checksum "$TT_DIR/work/report.txt")" = "$before" ] || tt_fail "report.txt was changed"
# Both files were cut back to their first 8 pages of 66 lines, the last footers
# those of pages 15 and 16.
for file in REPORT.1ST:15 REPORT.2ND:16; do
  e2e_expect_whole_crlf_lines "$TT_DIR/work/${file%:*}"
  [ "$(wc -l < "$TT_DIR/work/${file%:*}")" = $((8 * 66)) ] || tt_fail "${file%:*} does not hold 8 whole pages"
  [ "$(tail -n 6 "$TT_DIR/work/${file%:*}" | tr -d '\r' | sed -n 's/^ *Page \([0-9]*\)$/\1/p')" = "${file#*:}" ] ||
    tt_fail "${file%:*} does not end with page ${file#*:}"
done
echo "ok: a file-size limit is reported as a write error, both files cut back to 8 whole pages"

# A name that holds escape sequences is shown as characters, not obeyed.
rm -rf "$TT_DIR/work"
mkdir -p "$TT_DIR/work"
name=$'-it\'s "a" \e[31mred\e[0m r\xc3\xa9sum\xc3\xa9\e[2J.txt'
printf '%s' "$name" > "$TT_DIR/name"
echo "a short file" > "$TT_DIR/work/$name"
# The name begins with a dash, so -- ends the options before it.
tt_start 80 25 'exec "$PAGETWIN" -- "$(cat "$TT_DIR/name")"'
tt_go
e2e_to_verdict "Press any key to proceed."
rm "$TT_DIR/work/$name"
tt_keys Enter
e2e_capture_at message "The file to print couldn't be opened again:"
e2e_expect_window "$TT_DIR/message" 7 11 56 7 "1|3|The file to print couldn't be opened again:" \
  "2|5|-it's \"a\" ←[31mred←[0m r├⌐sum├⌐←[2J.txt" "3|5|No such file or directory" \
  "5|3|No page files were written." "6|3|Press any key to continue..."
# The message's own colours stand around the name: the codes in it did nothing.
[[ "$(tt_row_with_colours 10)" != *$'\e[31m'r* ]] || tt_fail "the name's escape sequence reached the terminal"
finish_run
[ -z "$(ls -A "$TT_DIR/work")" ] || tt_fail "page files were left: $(ls "$TT_DIR/work")"
echo "ok: escape sequences, quotes, a leading dash and UTF-8 in a name are shown as characters"

# A FIFO with no writer: refused at once, not waited on.
mkfifo "$TT_DIR/work/pipe.txt"
tt_start 80 25 'exec "$PAGETWIN" pipe.txt'
tt_go
tt_wait_text "P A G E T W I N"
tt_keys Escape
tt_wait_text "be opened."
tt_keys Escape
tt_wait_pattern "║ +PAGETWIN +║"
tt_keys Escape
tt_expect_status 1
tt_expect_restored
[ "$(ls -A "$TT_DIR/work")" = pipe.txt ] || tt_fail "page files were made for a FIFO"
rm "$TT_DIR/work/pipe.txt"
echo "ok: a FIFO is refused without a hang"

# A page file that is a FIFO nothing reads: a message right after the banner, before
# the first question, not a frozen screen.
echo "a short file" > "$TT_DIR/work/short.txt"
mkfifo "$TT_DIR/work/SHORT.1ST"
tt_start 80 25 'exec "$PAGETWIN" short.txt'
tt_go
tt_wait_text "P A G E T W I N"
tt_keys Escape
e2e_capture_at message "A page file's name is not a plain file:"
e2e_expect_window "$TT_DIR/message" 7 11 56 7 "1|3|A page file's name is not a plain file:" "2|5|SHORT.1ST" \
  "3|5|It is a FIFO." "5|3|No pages were written." "6|3|Press any key to continue..."
finish_run
[ -p "$TT_DIR/work/SHORT.1ST" ] && [ ! -e "$TT_DIR/work/SHORT.2ND" ] || tt_fail "the page files were touched"
rm "$TT_DIR/work/SHORT.1ST" "$TT_DIR/work/short.txt"
echo "ok: a FIFO as a page file is refused without a hang"

# Binary data and a 10 MB line: nothing of them reaches the screen, and the page
# files hold their bytes.
head -c 1100000 /dev/urandom | tr -d '\032' | head -c 1000000 > "$TT_DIR/work/binary.dat"  # no Ctrl-Z: all of it is read
head -c $((10 << 20)) /dev/zero | tr '\0' 'x' > "$TT_DIR/work/line.txt"
for input in binary.dat line.txt; do
  before=$(e2e_checksum "$TT_DIR/work/$input")
  tt_start 80 25 "exec \"\$PAGETWIN\" $input"
  tt_go
  tt_wait_text "P A G E T W I N"
  tt_keys Escape
  tt_wait_text "for formfeeds"
  tt_keys Escape
  tt_wait_pattern "Press:? any key to proceed\."
  tt_keys Enter
  tt_wait_text "Press any key to continue..."
  finish_run
  [ "$(e2e_checksum "$TT_DIR/work/$input")" = "$before" ] || tt_fail "$input was changed"
  base=$(tr a-z A-Z <<<"${input%.*}")
  [ -f "$TT_DIR/work/$base.1ST" ] && [ -f "$TT_DIR/work/$base.2ND" ] || tt_fail "$input: the page files are missing"
  echo "ok: $input split, the terminal unharmed"
done
x_count=$(cat "$TT_DIR/work/LINE.1ST" "$TT_DIR/work/LINE.2ND" | tr -cd x | wc -c)
[ "$x_count" = $((10 << 20)) ] || tt_fail "the page files hold $x_count of the line's $((10 << 20)) characters"
echo "ok: all of the 10 MB line is in the page files"
