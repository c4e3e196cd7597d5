# Stopped from outside (SIGSTOP, or SIGTSTP) or by Ctrl-Z under an interactive shell and brought
# back with `fg`, the program takes the terminal over again: its own modes (no echo,
# no line buffering, no signal keys), the alternate screen and keypad mode, and the
# whole frame drawn again over the shell's "Stopped" and "fg" lines. The run then
# goes on to its ordinary end.
source "$2/lib.bash"

pane_tty() { tt_tmux display-message -p -t "$TT_TARGET" '#{pane_tty}'; }
# The tty modes that tell the program's raw mode from the shell's.
tty_modes() { stty -F "$(pane_tty)" -a | tr -s ' ;\n' '\n' | grep -xE -- '-?(isig|icanon|echo)' | tr '\n' ' '; }
taken_over_again() {
  [ "$(tty_modes)" = "-isig -icanon -echo " ] && [ "$(tt_modes)" = "alternate=1 cursor=0 keypad=1 cursor-keys=1" ] &&
    whole_frame_again
}
whole_frame_again() {
  local screen
  screen=$(tt_screen)
  [[ "$(sed -n 1p <<<"$screen")" =~ ^╔═+\ Pagetwin\ ═+╗$ ]] &&
    [[ "$(sed -n 24p <<<"$screen")" =~ ^╚═{78}╝$ ]] &&
    [ "$(sed -n 25p <<<"$screen")" = "                 Press F1 for help, or ESC to end processing" ] &&
    grep -qF "The program requires the name of an ASCII text" <<<"$screen" &&
    ! grep -qE 'Stopped|fg' <<<"$screen"
}
# The shell prompts again below the line that started the run.
shell_prompt_back() { [ "$(tt_screen | grep -c '^shell\$')" -ge 2 ]; }

for signal in SIGSTOP SIGTSTP Ctrl-Z; do
  tt_start 80 25 "exec env PS1='shell$ ' bash --norc --noprofile -i"
  tt_go
  tt_wait_text 'shell$'
  tt_keys "sh -c 'echo \$\$ > \"\$TT_DIR/job.pid\"; exec \"\$PAGETWIN\"'" Enter
  # Stopped under the usage message, the longest pause.
  tt_wait_text "P A G E T W I N"
  tt_keys Escape
  tt_wait_text "The program requires the name of an ASCII text"
  tt_wait_file "$TT_DIR/job.pid"
  case $signal in
    Ctrl-Z) tt_keys C-z ;;
    *) kill -s "${signal#SIG}" "$(cat "$TT_DIR/job.pid")" ;;
  esac
  tt_wait_text "Stopped"
  tt_keys fg Enter
  tt_wait_until "the terminal taken over again after fg" taken_over_again

  tt_keys Escape
  tt_wait_pattern "║ +PAGETWIN +║"
  tt_keys Escape
  tt_wait_until "the shell's prompt after the run" shell_prompt_back
  tt_keys 'echo $? > "$TT_DIR/job.status"' Enter
  tt_wait_file "$TT_DIR/job.status"
  [ "$(cat "$TT_DIR/job.status")" = 1 ] || tt_fail "after $signal and fg the run ended with $(cat "$TT_DIR/job.status")"
  [ "$(tt_modes)" = "alternate=0 cursor=1 keypad=0 cursor-keys=0" ] || tt_fail "after the run the modes are $(tt_modes)"
  rm -f "$TT_DIR/job.pid" "$TT_DIR/job.status"
  echo "ok: $signal, then fg: modes set again, the whole screen drawn again, the run goes on"
done

# Ctrl-Z typed, or SIGTSTP sent, while the pages of a slow pipe are written: the
# user's screen and the shell's modes come back and the job stops (the pipe's writer
# with it). While it is stopped, both page files hold whole pages on disk, none of
# them still in the program's buffers. `fg` draws the writing box again and the split
# goes on where it was. The page files are byte for byte those of a run that was
# never stopped.
source "$2/e2e.bash"
TT_TIMEOUT=40
# 4000 numbered lines in 40 bursts, about two seconds in all, from a writer that
# never forks: a shell that forks (vfork) in its loop can be stopped half-way, its
# child stopped and itself not, and the shell would never report the job stopped.
cat > "$TT_DIR/slow.pl" <<'EOS'
$| = 1;
for my $burst (0 .. 39) {
  print "line $_ of a report that comes slowly\n" for $burst * 100 + 1 .. $burst * 100 + 100;
  select(undef, undef, undef, 0.05);
}
EOS
mkdir -p "$TT_DIR/model"
(cd "$TT_DIR/model" && perl "$TT_DIR/slow.pl" | "$PAGETWIN" --batch --quiet -) || tt_fail "the model run failed"
# The shell's line editor keeps -icanon -echo of its own; the program's raw mode has -isig.
shell_modes() { [[ "$(tty_modes)" == "isig "* ]] && [ "$(tt_modes)" = "alternate=0 cursor=1 keypad=0 cursor-keys=0" ]; }
# The number of whole 66-line pages that page file $1 holds, or a failure.
whole_pages_on_disk() {
  e2e_expect_whole_crlf_lines "$1"
  local lines
  lines=$(wc -l < "$1")
  [ "$lines" -gt 0 ] || tt_fail "$1 is empty"
  [ $((lines % 66)) = 0 ] || tt_fail "$1 holds $lines lines, not whole pages of 66"
  echo $((lines / 66))
}
writing_again() {
  [ "$(tty_modes)" = "-isig -icanon -echo " ] && [ "$(tt_modes)" = "alternate=1 cursor=0 keypad=1 cursor-keys=1" ] &&
    tt_shows_pattern "Writing Page [0-9]+ in STDIN" && tt_not_shows "Stopped"
}
for how in Ctrl-Z SIGTSTP; do
  rm -rf "$TT_DIR/work"
  tt_start 80 25 "exec env PS1='shell$ ' bash --norc --noprofile -i"
  tt_go
  tt_wait_text 'shell$'
  tt_keys "perl \"\$TT_DIR/slow.pl\" | sh -c 'echo \$\$ > \"\$TT_DIR/job.pid\"; exec \"\$PAGETWIN\" -'" Enter
  e2e_to_verdict "Press: any key to proceed."
  tt_keys Enter
  # Both page files have had a page by the time of the stop.
  tt_wait_pattern " Writing Page ([3-9]|[1-9][0-9]+) "
  case $how in
    Ctrl-Z) tt_keys C-z ;;
    SIGTSTP) kill -s TSTP "$(cat "$TT_DIR/job.pid")" ;;
  esac
  tt_wait_text "Stopped"
  tt_wait_until "the shell's modes and screen while stopped" shell_modes
  tt_shows "Before the run: a line of the user's screen" || tt_fail "$how: the user's screen is not back while stopped"
  state=$(ps -o stat= -p "$(cat "$TT_DIR/job.pid")")
  [[ "$state" == T* ]] || tt_fail "$how: the program is '$state', not stopped"
  odd=$(whole_pages_on_disk "$TT_DIR/work/STDIN.1ST") || exit 1
  even=$(whole_pages_on_disk "$TT_DIR/work/STDIN.2ND") || exit 1
  [ $((odd - even)) -ge 0 ] && [ $((odd - even)) -le 1 ] ||
    tt_fail "$how: while stopped the page files hold $odd odd and $even even pages"
  tt_keys fg Enter
  tt_wait_until "the split drawn again after fg" writing_again
  tt_wait_text "Press any key to continue..."
  tt_keys Enter
  tt_wait_pattern "║ +PAGETWIN +║"
  tt_keys Escape
  tt_wait_until "the shell's prompt after the run" shell_prompt_back
  tt_keys 'echo $? > "$TT_DIR/job.status"' Enter
  tt_wait_file "$TT_DIR/job.status"
  [ "$(cat "$TT_DIR/job.status")" = 1 ] || tt_fail "$how: after fg the run ended with $(cat "$TT_DIR/job.status")"
  for ext in 1ST 2ND; do
    cmp "$TT_DIR/work/STDIN.$ext" "$TT_DIR/model/STDIN.$ext" >&2 || tt_fail "$how: STDIN.$ext differs from a run never stopped"
  done
  rm -f "$TT_DIR/job.pid" "$TT_DIR/job.status"
  tt_tmux kill-session -t "$TT_TARGET"
  echo "ok: $how during the split: $odd odd and $even even whole pages on disk while stopped; then fg: the screen given back and taken again, the page files as if never stopped"
done
