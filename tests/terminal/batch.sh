# Batch mode of the built program with no terminal at all: standard input, output
# and error redirected from and to files, TERM unset. The page files must be the
# checked ones of the end-to-end tests, byte for byte; the exit status tells what
# happened, the highest of several files winning; a run without a terminal and
# without --batch is refused with a message that names --batch.
PAGETWIN=$(realpath "$1")
FIXTURES=$(realpath "$2/../fixtures/e2e")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/pagetwin-batch.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$WORK"/stdout "$WORK"/stderr; do [ -e "$f" ] && { echo "--- $f:"; cat "$f"; } >&2; done
  exit 1
}

# Runs pagetwin with ARGS from $WORK/run, with no terminal and no TERM; sets $status.
run() {
  (cd "$WORK/run" && exec env -u TERM "$PAGETWIN" "$@" <"$WORK/stdin" >"$WORK/stdout" 2>"$WORK/stderr")
  status=$?
}

fresh() {
  rm -rf "$WORK/run"
  mkdir -p "$WORK/run/docs"
  cp "$FIXTURES/manual.txt" "$FIXTURES/report.txt" "$WORK/run/"
  cp "$FIXTURES/docs/letters.txt" "$WORK/run/docs/"
  for i in $(seq 1 300); do
    [ "$i" = 20 ] && printf '\f'
    echo "line $i"
  done >"$WORK/run/few.txt"
}
echo "keys nobody will read" >"$WORK/stdin"

# The three layouts in one call: the checked page files, five lines each, no errors.
fresh
run --batch manual.txt docs/letters.txt report.txt
[ "$status" = 0 ] || fail "three good files: status $status"
for pages in MANUAL docs/LETTERS REPORT; do
  for ext in 1ST 2ND; do
    cmp -s "$WORK/run/$pages.$ext" "$FIXTURES/expected/${pages##*/}.$ext" || fail "$pages.$ext differs from the checked file"
  done
done
# (and one more for manual.txt, whose text goes on after a Ctrl-Z)
[ "$(wc -l <"$WORK/stdout")" = 16 ] || fail "not five lines for each of three files and the Ctrl-Z line"
grep -qx '  Odd pages: 2, behind a gutter of 12 spaces, written to REPORT.1ST.' "$WORK/stdout" || fail "no odd-pages line"
[ ! -s "$WORK/stderr" ] || fail "errors for three good files"
cmp -s "$WORK/run/manual.txt" "$FIXTURES/manual.txt" || fail "manual.txt was changed"
echo "ok: three layouts in batch mode, page files as checked"

# A run that does not print never loads the CUPS library, not even on its way out:
# it would more than double the peak memory. The loader says what it loads.
fresh
(cd "$WORK/run" && exec env -u TERM LD_DEBUG=files "$PAGETWIN" --batch --quiet report.txt <"$WORK/stdin" >"$WORK/stdout" 2>"$WORK/stderr")
grep -q 'file=libc\.so' "$WORK/stderr" || fail "the loader said nothing of what it loads"
if grep -q 'file=libcups' "$WORK/stderr"; then fail "a run that does not print loaded libcups"; fi
echo "ok: a run that does not print leaves libcups unloaded"

# Statuses: status|stderr line (a pattern) or empty|arguments. Each case on fresh files.
cases=(
  "0||--batch --quiet report.txt"
  "1|^pagetwin: few.txt: too few formfeeds|--batch few.txt"
  "2|^pagetwin: unknown option --frobnicate\$|--batch --frobnicate report.txt"
  "2|^pagetwin: --batch needs the names of the files to split\$|--batch"
  "2|^pagetwin: option -o needs a directory\$|-b -o"
  "4|^pagetwin: missing.txt: cannot be opened: No such file or directory\$|-b missing.txt"
  "4|^pagetwin: missing.txt: |-b few.txt missing.txt report.txt"
  "5|^pagetwin: MANUAL.1ST: is itself one of its page files|-b few.txt MANUAL.1ST missing.txt"
  "5|^pagetwin: nowhere: the directory for the page files cannot be used|-b -o nowhere report.txt"
)
for case in "${cases[@]}"; do
  IFS='|' read -r want pattern args <<<"$case"
  fresh
  cp "$WORK/run/manual.txt" "$WORK/run/MANUAL.1ST"
  # shellcheck disable=SC2086
  run $args
  [ "$status" = "$want" ] || fail "pagetwin $args: status $status, expected $want"
  if [ -n "$pattern" ]; then
    grep -qE -- "$pattern" "$WORK/stderr" || fail "pagetwin $args: no error matching /$pattern/"
  else
    [ ! -s "$WORK/stderr" ] || fail "pagetwin $args: errors"
  fi
  if [[ " $args " == *" --quiet "* ]]; then
    [ ! -s "$WORK/stdout" ] || fail "pagetwin $args: output with --quiet"
  fi
  if [ "$want" = 2 ]; then
    grep -q '^Usage: pagetwin \[OPTION\]\.\.\. FILE \[any\]$' "$WORK/stderr" || fail "pagetwin $args: no usage"
    [ ! -s "$WORK/stdout" ] || fail "pagetwin $args: output on a usage error"
  fi
  echo "ok: pagetwin $args -> $status"
done
# With several files the others are still split.
fresh
run -b few.txt missing.txt report.txt
[ -s "$WORK/run/REPORT.1ST" ] || fail "report.txt was not split after the failures before it"

# No terminal and no --batch: refused, and the refusal names --batch.
fresh
run report.txt
[ "$status" = 2 ] || fail "a run without a terminal: status $status"
grep -q -- '--batch' "$WORK/stderr" || fail "the refusal does not name --batch"
[ ! -e "$WORK/run/REPORT.1ST" ] || fail "a refused run wrote page files"
echo "ok: without a terminal: $(cat "$WORK/stderr")"

# A report that cannot be written ends the report, not the work: every file is
# split, one message says why, and the status is 2.
fresh
cp "$FIXTURES/report.txt" "$WORK/run/second.txt"
(cd "$WORK/run" && exec "$PAGETWIN" -b report.txt manual.txt second.txt > /dev/full 2> "$WORK/stderr")
status=$?
[ "$status" = 2 ] || fail "a report into /dev/full: status $status"
[ "$(cat "$WORK/stderr")" = "pagetwin: cannot write to standard output: No space left on device" ] ||
  fail "a report into /dev/full: $(cat "$WORK/stderr")"
for f in REPORT MANUAL SECOND; do [ -s "$WORK/run/$f.1ST" ] || fail "$f was not split"; done
echo "ok: a report into /dev/full: status 2, every file split"
fresh
cp "$FIXTURES/report.txt" "$WORK/run/second.txt"
# The reader is gone (it ended at once) before the program writes anything.
(cd "$WORK/run" && (sleep 0.3; exec "$PAGETWIN" -b report.txt manual.txt second.txt 2> "$WORK/stderr") | true
 exit "${PIPESTATUS[0]}")
status=$?
[ "$status" = 2 ] || fail "a report into a closed pipe: status $status"
[ "$(cat "$WORK/stderr")" = "pagetwin: cannot write to standard output: Broken pipe" ] ||
  fail "a report into a closed pipe: $(cat "$WORK/stderr")"
for f in REPORT MANUAL SECOND; do [ -s "$WORK/run/$f.1ST" ] || fail "$f was not split"; done
echo "ok: a report into a closed pipe: status 2, every file split"
(sleep 0.3; exec "$PAGETWIN" --help 2> /dev/null) | true
status=${PIPESTATUS[0]}
[ "$status" = 2 ] || fail "--help into a closed pipe: status $status"
echo "ok: --help into a closed pipe: status 2"
