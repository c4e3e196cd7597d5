# Standard input, output or error closed by the caller (<&-, >&-, 2>&-): the program
# fills their numbers before it opens anything (an empty pipe for the input,
# /dev/null read-only for the others), so that no file it opens takes one. A - then holds no text (status 1, no page files) instead of reading the
# signal pipe for ever; a report that cannot be written gives status 2 while the
# page files are written as ever; the page files never take the report's lines.
# With the terminal's standard input or output closed, the full-screen run is refused.
PAGETWIN=$(realpath "$1")
REPORT=$(realpath "$2/../../examples/report.txt")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/pagetwin-descriptors.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -e "$WORK/stderr" ] && { echo "--- standard error:"; cat "$WORK/stderr"; } >&2
  exit 1
}

mkdir -p "$WORK/model"
cp "$REPORT" "$WORK/model/report.txt"
(cd "$WORK/model" && "$PAGETWIN" --batch --quiet report.txt) || fail "the model run failed"

# what@arguments@redirections@status@page files made@what standard error says ("" when closed or not checked)
cases=(
  "report, input closed@-b report.txt@<&- >/dev/null 2>\"\$WORK/stderr\"@0@REPORT@"
  "report, output closed@-b report.txt@>&- 2>\"\$WORK/stderr\"@2@REPORT@cannot write to standard output"
  "report, error closed@-b report.txt@>/dev/null 2>&-@0@REPORT@"
  "report, all three closed@-b -o . report.txt@<&- >&- 2>&-@2@REPORT@"
  "standard input, input closed@-b -@<&- 2>\"\$WORK/stderr\"@1@@-: the file holds no text"
  "standard input, all three closed@-b -@<&- >&- 2>&-@1@@"
  "full screen, input closed@report.txt@<&- 2>\"\$WORK/stderr\"@2@@ (or use --batch)"
  "full screen, output closed@report.txt@>&- 2>\"\$WORK/stderr\"@2@@ (or use --batch)"
)
for case in "${cases[@]}"; do
  IFS='@' read -r what arguments redirections expected pages said <<<"$case"
  rm -rf "$WORK/run" "$WORK/stderr"
  mkdir -p "$WORK/run"
  cp "$REPORT" "$WORK/run/report.txt"
  # A hang (the input read from a pipe of the program's own) fails the case, not the suite.
  (cd "$WORK/run" && eval "exec timeout -s KILL 10 \"\$PAGETWIN\" $arguments $redirections")
  status=$?
  [ "$status" = "$expected" ] || fail "$what: exit status $status, expected $expected"
  made=$(find "$WORK/run" -mindepth 1 -maxdepth 1 ! -name report.txt -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ')
  if [ -n "$pages" ]; then
    [ "$made" = "$pages.1ST $pages.2ND " ] || fail "$what: the directory holds $made"
    for ext in 1ST 2ND; do
      cmp "$WORK/run/$pages.$ext" "$WORK/model/REPORT.$ext" >&2 || fail "$what: $pages.$ext differs from a run with every descriptor open"
    done
  else
    [ -z "$made" ] || fail "$what: the directory holds $made, expected nothing"
  fi
  cmp -s "$WORK/run/report.txt" "$REPORT" || fail "$what: the input was changed"
  if [ -n "$said" ]; then
    grep -qF -- "$said" "$WORK/stderr" || fail "$what: standard error does not say \"$said\""
  fi
  echo "ok: $what: status $status${pages:+, $pages.1ST and $pages.2ND as ever}"
done
