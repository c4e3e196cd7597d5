# A no-argument run draws its windows on the terminal with double-line boxes and
# gives the terminal back exactly as it was: screen, colours, cursor, modes, stty.
source "$2/lib.bash"

tt_start 80 25 'exec "$PAGETWIN"'
tt_go
tt_wait_text " Pagetwin "
row0=$(tt_screen | sed -n 1p)
[[ "$row0" =~ ^╔═+\ Pagetwin\ ═+╗$ ]] || tt_fail "the main window's top border is \"$row0\""
[ "$(tt_screen | sed -n 24p)" = "╚$(printf '═%.0s' {1..78})╝" ] || tt_fail "the main window's bottom border is wrong"
tt_shows "Press F1 for help, or ESC to end processing" || tt_fail "no status line"
tt_modes | grep -q 'alternate=1' || tt_fail "the run does not use the alternate screen"

# The status line is bright white on blue: the attribute byte reaches the terminal as colours.
status_line=$(tt_row_with_colours 24)
[[ "$status_line" == *$'\e[97m'* && "$status_line" == *$'\e[44m'* ]] ||
  tt_fail "the status line is not bright white on blue: $(printf '%q' "$status_line")"

# The banner: red on light grey for its border (0x74), blue on light grey inside (0x71),
# over the main window's light cyan on blue border (0x1B).
tt_wait_text "P A G E T W I N"
banner_row=$(tt_row_with_colours 7)
[[ "$banner_row" == $'\e[96m\e[44m║'* ]] || tt_fail "the main window's border is not light cyan on blue: $(printf '%q' "$banner_row")"
[[ "$banner_row" == *$'\e[31m\e[47m║\e[34m     P A G E T W I N'* ]] ||
  tt_fail "the banner is not red and blue on light grey: $(printf '%q' "$banner_row")"

tt_run_through_with_esc
tt_expect_status 1
tt_expect_restored
echo "ok: drawn, then the terminal given back unchanged"
