# --pdf in batch mode: beside each pair of page files their sheets as PDF, one page
# a sheet in page order, on the paper asked for; the page files as without it; a
# paper CUPS does not know is refused before anything is written.
PAGETWIN=$(realpath "$1")
FIXTURES=$(realpath "$2/../fixtures/e2e")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/pagetwin-batch-pdf.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$WORK"/stdout "$WORK"/stderr; do [ -e "$f" ] && { echo "--- $f:"; cat "$f"; } >&2; done
  exit 1
}
for tool in pdfinfo pdftotext; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing (poppler-utils)"; exit 77; }
done
[ -e "$(dirname "$PAGETWIN")/pagetwin-sheets.so" ] || { echo "skipped: the sheet renderer was not built"; exit 77; }

run() {
  (cd "$WORK/run" && exec env -u TERM "$PAGETWIN" "$@" </dev/null >"$WORK/stdout" 2>"$WORK/stderr")
  status=$?
}
mkdir -p "$WORK/run" "$WORK/plain"
cp "$FIXTURES/report.txt" "$WORK/run/"
cp "$FIXTURES/report.txt" "$WORK/plain/"
(cd "$WORK/plain" && env -u TERM "$PAGETWIN" --batch report.txt >/dev/null 2>&1)

run --batch --pdf --paper=a4 report.txt
[ "$status" = 0 ] || fail "status $status"
grep -q "Sheets drawn as PDF: REPORT.1ST.pdf and REPORT.2ND.pdf" "$WORK/stdout" || fail "the report does not name the PDFs"
for ext in 1ST 2ND; do
  cmp -s "$WORK/run/REPORT.$ext" "$WORK/plain/REPORT.$ext" || fail "REPORT.$ext differs from a run without --pdf"
  pdf="$WORK/run/REPORT.$ext.pdf"
  [ -s "$pdf" ] || fail "no REPORT.$ext.pdf"
  info=$(pdfinfo "$pdf") || fail "REPORT.$ext.pdf is no PDF"
  echo "$info" | grep -q "Page size: *595.* x 841.* (A4)" || fail "REPORT.$ext.pdf is not on A4: $info"
  # One PDF page for each page of its page file: formfeeds or 66 lines end a page.
  pages=$(echo "$info" | sed -n 's/^Pages: *//p')
  expected=$(python3 -c '
import sys
data = open(sys.argv[1], "rb").read()
pages = data.count(b"\f") if b"\f" in data else (data.count(b"\n") + 65) // 66
print(pages)' "$WORK/run/REPORT.$ext")
  [ "$pages" = "$expected" ] || fail "REPORT.$ext.pdf has $pages pages, its page file $expected"
  # Each PDF page's first words are its page's first line.
  first_line=$(head -n 1 "$WORK/run/REPORT.$ext" | tr -d '\r' | sed 's/^ *//; s/ *$//')
  got=$(pdftotext -f 1 -l 1 -layout "$pdf" - | grep -m 1 -v '^\s*$' | sed 's/^ *//; s/ *$//')
  [ "$got" = "$first_line" ] || fail "REPORT.$ext.pdf page 1 begins '$got', not '$first_line'"
done
echo "ok: --pdf beside the page files, one A4 page a sheet"

rm -f "$WORK"/run/REPORT.*
run --batch --pdf --paper=a44 report.txt
[ "$status" = 2 ] || fail "an unknown paper: status $status"
grep -q "paper=a44: not a paper size CUPS knows" "$WORK/stderr" || fail "an unknown paper is not told"
[ ! -e "$WORK/run/REPORT.1ST" ] || fail "page files were written for an unknown paper"
echo "ok: an unknown paper is refused before anything is written"
