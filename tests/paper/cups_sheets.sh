# The page files on paper, through the CUPS text filter and the generic PDF printer
# of cups-filters. For each end-to-end fixture (one per layout) both page files are
# made by the splitter and printed with the options the README gives for Letter and
# for A4 (66 lines a sheet, 8 inches of line), and, for layouts 1 and 2 with
# --formfeeds, on Letter and on A4 without a bottom margin (70 lines a sheet). The
# program makes them in batch mode, choosing the layout as it always does. Each
# file must come out as one sheet a page, and sheet i of the odd file must look
# exactly like page 2i-1 printed alone, sheet i of the even file like page 2i: the
# pages alone are worked out by make_expected.py, which also gives the bytes the
# files must hold.
#
#   bash cups_sheets.sh <path-to-pagetwin> <fixtures-dir>
#
# Skips (exit 77) when cupsfilter, the PPD, poppler's tools or python3 are missing.
set -u -o pipefail
pagetwin=$1
fixtures=$2/e2e

source "$(dirname "$0")/cups_lib.bash" pdfinfo pdftoppm python3

# print FILE PDF PAPER CPI: FILE through the text filter on PAPER, at CPI characters
# and 6 lines an inch.
print() {
  local options
  read -r -a options <<<"${3#*|}"
  cupsfilter -p "$ppd" -m application/pdf "${options[@]}" -o cpi="$4" -o lpi=6 "$1" > "$2" 2> "$work/filter.log" ||
    { tail -n 20 "$work/filter.log" >&2; fail "cupsfilter failed on $1"; }
}
sheets_of() { pdfinfo "$1" | sed -n 's/^Pages: *//p'; }
# image PDF SHEET OUT: one sheet as a grey image.
image() { pdftoppm -r 40 -gray -f "$2" -l "$2" -singlefile "$1" "$3" || fail "pdftoppm failed on sheet $2 of $1"; }

checked=0
# check_file FILE FIRST_PAGE PAGES_DIR BASE PAPER CPI: FILE's sheets against its pages
# FIRST_PAGE, FIRST_PAGE + 2, ... each printed alone.
check_file() {
  local file=$1 page=$2 pages=$3 base=$4 paper=$5 cpi=$6 media=${5%%|*}
  local expected=0 p=$page
  while [ -f "$pages/$base.PAGE$p" ]; do expected=$((expected + 1)); p=$((p + 2)); done
  if [ ! -s "$file" ]; then
    [ "$expected" = 0 ] || fail "$(basename "$file") is empty, but $expected pages belong in it"
    return
  fi
  print "$file" "$work/file.pdf" "$paper" "$cpi"
  local got
  got=$(sheets_of "$work/file.pdf")
  [ "$got" = "$expected" ] || fail "$(basename "$file") on $media prints on $got sheets, not $expected"
  for ((sheet = 1; sheet <= expected; sheet++, page += 2)); do
    local alone="$pages/$base.PAGE$page"
    # An empty page is a blank sheet: printed alone, a line feed shows as much.
    if [ ! -s "$alone" ]; then printf '\r\n' > "$work/blank.txt"; alone=$work/blank.txt; fi
    print "$alone" "$work/page.pdf" "$paper" "$cpi"
    [ "$(sheets_of "$work/page.pdf")" = 1 ] || fail "page $page of $base alone does not fit one $media sheet"
    image "$work/file.pdf" "$sheet" "$work/sheet"
    image "$work/page.pdf" 1 "$work/alone"
    cmp -s "$work/sheet.pgm" "$work/alone.pgm" ||
      fail "sheet $sheet of $(basename "$file") on $media does not show page $page alone"
    checked=$((checked + 1))
  done
}

for fixture in manual.txt docs/letters.txt report.txt; do
  base=$(basename "$fixture" .txt | tr '[:lower:]' '[:upper:]')
  mkdir -p "$work/pages" "$work/model"
  analysis=$(python3 "$fixtures/make_expected.py" --pages "$fixtures/$fixture" "$work/pages") ||
    fail "make_expected.py failed on $fixture"
  read -r class layout < <(sed -n 's/.*class \([0-9]\), gutter [0-9]*, layout \([0-9]\)$/\1 \2/p' <<<"$analysis")
  [ -n "${layout:-}" ] && [ "$layout" != 0 ] || fail "no layout for $fixture: $analysis"
  case $class in 1) cpi=10 ;; 2) cpi=12 ;; *) cpi=17 ;; esac

  variants=(plain)
  [ "$layout" = 3 ] || variants+=(formfeeds)
  for variant in "${variants[@]}"; do
    option=() papers=("$letter" "$a4")
    [ "$variant" = formfeeds ] && option=(--formfeeds) papers=("$letter" "$a4_whole")
    rm -rf "$work/run" && mkdir -p "$work/run"
    cp "$fixtures/$fixture" "$work/run/input.txt"
    (cd "$work/run" && "$pagetwin" --batch --quiet "${option[@]}" input.txt) || fail "pagetwin --batch failed on $fixture"
    python3 "$fixtures/make_expected.py" "${option[@]}" "$work/run/input.txt" "$work/model" > /dev/null
    for ext in 1ST 2ND; do
      cmp -s "$work/run/INPUT.$ext" "$work/model/INPUT.$ext" || fail "INPUT.$ext of $fixture ($variant) is not as expected"
    done
    for paper in "${papers[@]}"; do
      check_file "$work/run/INPUT.1ST" 1 "$work/pages" "$base" "$paper" "$cpi"
      check_file "$work/run/INPUT.2ND" 2 "$work/pages" "$base" "$paper" "$cpi"
      echo "ok: $fixture, layout $layout, $variant, on ${paper%%|*}: one sheet a page, each its page"
    done
  done
  rm -rf "$work/pages" "$work/model"
done
[ "$checked" -gt 0 ] || fail "no sheet was checked"
echo "$checked sheets checked"
