# The pitch advice on paper: inputs whose sample is short-lined but that hold longer
# lines further on are split in batch mode, and both page files go through the CUPS
# text filter at the pitch the batch lines advise, with the README's options for
# Letter and for A4. Where the advice says every line fits, each file prints one
# sheet a page; at the sample's own pitch the same file does not (so the inputs do
# reach past it). Lines too long for a row behind the gutter come in pieces that
# fit it, so they print one sheet a page as well.
#
#   bash advice_sheets.sh <path-to-pagetwin>
#
# Skips (exit 77) when cupsfilter, the PPD or pdfinfo are missing.
set -u -o pipefail
pagetwin=$1

source "$(dirname "$0")/cups_lib.bash" pdfinfo

# sheets FILE PAPER CPI: the sheets FILE prints on at CPI characters and 6 lines an inch.
sheets() {
  local options
  read -r -a options <<<"${2#*|}"
  cupsfilter -p "$ppd" -m application/pdf "${options[@]}" -o cpi="$3" -o lpi=6 "$1" > "$work/out.pdf" \
    2> "$work/filter.log" || { tail -n 20 "$work/filter.log" >&2; fail "cupsfilter failed on $1"; }
  pdfinfo "$work/out.pdf" | sed -n 's/^Pages: *//p'
}

# make_input FILE COUNT WIDTH LINE...: COUNT short lines, those numbered LINE... WIDTH
# characters wide.
make_input() {
  local file=$1 count=$2 width=$3
  shift 3
  awk -v count="$count" -v width="$width" -v wide="$*" 'BEGIN {
    n = split(wide, at, " "); for (i = 1; i <= n; i++) long[at[i]] = 1
    w = sprintf("%*s", width, ""); gsub(/ /, "w", w)
    for (i = 1; i <= count; i++) print (i in long) ? w : "short line " i
  }' > "$file"
}

# split NAME: batch mode on NAME in the scratch directory; sets cpi, odd_pages and
# even_pages from its lines, and advice to its advice line.
split() {
  local said
  said=$(cd "$work" && "$pagetwin" --batch --replace "$1") || fail "pagetwin --batch failed on $1"
  advice=$(sed -n 5p <<<"$said")
  cpi=$(sed -n 's/.* at \([0-9]*\) characters per inch.*/\1/p' <<<"$advice")
  odd_pages=$(sed -n 's/^  Odd pages: \([0-9]*\),.*/\1/p' <<<"$said")
  even_pages=$(sed -n 's/^  Even pages: \([0-9]*\),.*/\1/p' <<<"$said")
  [ -n "$cpi" ] && [ -n "$odd_pages" ] && [ -n "$even_pages" ] || fail "no advice or page counts in: $said"
}

checked=0
# fits NAME SAMPLE_CPI [CPI...]: at the advised pitch one sheet a page; at the
# sample's, and at each larger pitch named, more.
fits() {
  split "$1"
  local base=${1%.txt}
  base=${base^^}
  [ "$cpi" != "$2" ] || fail "$1: the advice kept the sample's $2 cpi: $advice"
  for paper in "$letter" "$a4"; do
    local got
    got=$(sheets "$work/$base.1ST" "$paper" "$cpi")
    [ "$got" = "$odd_pages" ] || fail "$base.1ST on ${paper%%|*} at $cpi cpi: $got sheets for $odd_pages pages"
    got=$(sheets "$work/$base.2ND" "$paper" "$cpi")
    [ "$got" = "$even_pages" ] || fail "$base.2ND on ${paper%%|*} at $cpi cpi: $got sheets for $even_pages pages"
    local wider
    for wider in "${@:2}"; do
      got=$(sheets "$work/$base.1ST" "$paper" "$wider")
      [ "$got" -gt "$odd_pages" ] || fail "$base.1ST at $wider cpi fits its $odd_pages pages: the advice is not the least"
    done
    echo "ok: $1 on ${paper%%|*}: at the advised $cpi cpi one sheet a page; at ${*:2} cpi more sheets"
    checked=$((checked + 1))
  done
}

make_input "$work/elite.txt" 300 80 280  # line 280 on odd page 5: 92 columns
fits elite.txt 10
make_input "$work/compressed.txt" 300 110 250 280  # 122 columns on page 5
fits compressed.txt 10 12

# The twelve 130-column lines at lines 271 to 326: the four on odd page 5 come in
# pieces that fit behind the gutter, each a line of its own, so at 17 cpi each file
# still prints one sheet a page.
seq 271 5 326 > "$work/at"
# shellcheck disable=SC2046 # one argument per line number
make_input "$work/folding.txt" 399 130 $(cat "$work/at")
fits folding.txt 10 12
grep -q "Line 271 is 136 columns wide" <<<"$advice" || fail "folding.txt: the advice does not name the widest piece: $advice"
[ "$checked" -gt 0 ] || fail "nothing was checked"
echo "$checked papers checked"
