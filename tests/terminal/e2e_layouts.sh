# One real file per page layout, run as a user types it: the verdict and advice
# windows that match the file, then both page files, written beside the input with
# its base name in capitals, byte for byte as expected; the input is left unchanged
# and the terminal given back as it was.
source "$2/lib.bash"
source "$2/e2e.bash"

# fixture|name as typed|verdict window|advice window|key at the verdict|key at the advice|page files
cases=(
  "manual.txt|Manual.txt|E2E_FORMFEEDS|E2E_PITCH10|Escape|x|MANUAL"
  "docs/letters.txt|docs/letters.txt|E2E_BLANK_PAGES|E2E_PITCH17|Enter|Escape|docs/LETTERS"
  "report.txt|report.txt|E2E_NO_STRUCTURE|E2E_PITCH12|Space|Enter|REPORT"
)
for case in "${cases[@]}"; do
  IFS='|' read -r fixture typed verdict advice verdict_key advice_key pages <<<"$case"
  rm -rf "$TT_DIR/work"
  mkdir -p "$TT_DIR/work/docs"
  cp "$E2E_FIXTURES/$fixture" "$TT_DIR/work/$typed"
  before=$(e2e_checksum "$TT_DIR/work/$typed")

  tt_start 80 25 "exec \"\$PAGETWIN\" '$typed'"
  tt_go
  declare -n verdict_window=$verdict advice_window=$advice
  e2e_run_through "$verdict_key" "$advice_key" "${verdict_window[4]#*|*|}" "${advice_window[5]#*|*|}"
  tt_expect_restored

  e2e_expect_frame "$TT_DIR/verdict"
  e2e_expect_window "$TT_DIR/verdict" "${verdict_window[@]}"
  e2e_expect_frame "$TT_DIR/advice"
  e2e_expect_window "$TT_DIR/advice" "${advice_window[@]}"
  unset -n verdict_window advice_window

  e2e_expect_same_bytes "$TT_DIR/work/$pages.1ST" "$E2E_FIXTURES/expected/${pages##*/}.1ST"
  e2e_expect_same_bytes "$TT_DIR/work/$pages.2ND" "$E2E_FIXTURES/expected/${pages##*/}.2ND"
  [ "$(e2e_checksum "$TT_DIR/work/$typed")" = "$before" ] || tt_fail "$typed was changed"
  made=$(cd "$TT_DIR/work" && find . -type f | sort | tr '\n' ' ')
  [ "$made" = "$(printf './%s\n' "$pages.1ST" "$pages.2ND" "$typed" | sort | tr '\n' ' ')" ] ||
    tt_fail "the working directory holds $made"
  echo "ok: $typed: ${verdict#E2E_} and ${advice#E2E_} shown, $pages.1ST and $pages.2ND as expected"
done
