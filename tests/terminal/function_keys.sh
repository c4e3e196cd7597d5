# F1 opens the help whichever of the common sequences the terminal sends for it, also
# one that the terminal's description (TERM) does not list: tmux sends ESC O P while
# xterm-mono says ESC [ 1 1 ~; the Linux console's ESC [ [ A and the VT220's
# ESC [ 1 1 ~ under descriptions that say ESC O P. Alt with O or [, which begin such
# sequences, is still neither F1 nor Esc.
source "$2/lib.bash"

# TERM|how F1 is sent (tmux key name, or -l and the characters)
cases=(
  "xterm-mono|F1"
  "xterm-mono|-l|"$'\e[[A'
  "tmux-256color|-l|"$'\e[11~'
)
for case in "${cases[@]}"; do
  IFS='|' read -r term first second <<<"$case"
  keys=("$first")
  [ -n "${second:-}" ] && keys+=("$second")
  tt_start 80 25 "exec env TERM=$term \"\$PAGETWIN\""
  tt_go
  tt_wait_text "P A G E T W I N"
  tt_keys "${keys[@]}"
  tt_wait_text "Quick - Help"
  tt_keys Escape  # leaves the help, which ends the banner's pause
  tt_end_from_usage
  tt_expect_status 1
  tt_expect_restored
  echo "ok: TERM=$term, F1 as $(printf '%q' "${keys[*]}") opens the help"
done

tt_start 80 25 'exec env TERM=xterm-mono "$PAGETWIN"'
tt_go
tt_wait_text "P A G E T W I N"
tt_keys M-O M-[
sleep 1  # well within the banner's 3 seconds
tt_shows "P A G E T W I N" || tt_fail "Alt-O or Alt-[ ended the banner's pause like ESC"
tt_not_shows "Quick - Help" || tt_fail "Alt-O or Alt-[ opened the help"
tt_run_through_with_esc
tt_expect_status 1
tt_expect_restored
echo "ok: Alt-O and Alt-[ are neither F1 nor ESC"
