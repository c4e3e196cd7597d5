# A second argument repaints the whole screen on every change instead of sending
# only the cells that changed; the picture, colours included, is the same.
source "$2/lib.bash"

# Runs pagetwin with the given arguments, keeping the banner, the cannot-open
# message and the closing box as they look (with colours) under the name `run`.
capture_run() {
  local run=$1
  shift
  tt_start 80 25 "exec \"\$PAGETWIN\" $*"
  tt_go
  tt_wait_text "in separate files."
  tt_screen -e > "$TT_DIR/$run.banner"
  tt_keys Escape
  tt_wait_text "be opened."
  tt_screen -e > "$TT_DIR/$run.message"
  tt_keys Escape
  tt_wait_pattern "║ +PAGETWIN +║"
  tt_screen -e > "$TT_DIR/$run.closing"
  tt_keys Escape
  tt_expect_status 1
  tt_expect_restored
}

capture_run changed-cells no-such-file.txt
capture_run whole-screen no-such-file.txt repaint
for screen in banner message closing; do
  diff -u "$TT_DIR/changed-cells.$screen" "$TT_DIR/whole-screen.$screen" >&2 ||
    tt_fail "the $screen looks different when the whole screen is repainted"
done
echo "ok: the same picture with either output method"
