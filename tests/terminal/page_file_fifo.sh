# A page file that is a FIFO whose reader never reads: the real program refuses it
# before the first question and before writing a byte, says so in a message window
# right after the banner, and goes on to the closing box;
# nothing reaches the FIFO and the terminal comes back.
source "$2/lib.bash"
source "$2/e2e.bash"

e2e_make_large_input big.txt 3
fifo="$TT_DIR/work/BIG.1ST"
mkfifo "$fifo"
exec 3<>"$fifo"  # the reader that never reads

tt_start 80 25 'exec "$PAGETWIN" big.txt'
tt_go
tt_wait_text "P A G E T W I N"
tt_keys Escape
tt_wait_text "A page file's name is not a plain file:"
tt_not_shows "Press: any key to proceed." || tt_fail "the verdict came before the message"
tt_shows "BIG.1ST" || tt_fail "the message does not name BIG.1ST"
tt_shows "It is a FIFO." || tt_fail "the message does not say what BIG.1ST is"
tt_keys Enter
tt_expect_status 1
tt_expect_restored
if read -r -t 0.5 -u 3 line; then tt_fail "the FIFO received \"$line\""; fi
[ -e "$TT_DIR/work/BIG.2ND" ] && tt_fail "BIG.2ND was left behind"
[ -p "$fifo" ] || tt_fail "the FIFO is gone"
echo "ok: a FIFO as a page file is refused and nothing is written into it"
