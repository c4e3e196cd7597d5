# The command-line conveniences: --help and --version print their text on standard
# output and exit 0 without taking over the terminal, even when there is none; when
# standard output cannot take the text (a full device, a closed descriptor) they
# exit 2 with a message on standard error; a wrong option is a usage error, not a
# file name.
PAGETWIN=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$("$PAGETWIN" --help </dev/null 2>/dev/null) || fail "--help exited $?"
[[ "$out" == "Usage: pagetwin [OPTION]... FILE [any]"* ]] || fail "--help printed: $out"
[[ "$out" == *"FILE.1ST"* && "$out" == *"FILE.2ND"* ]] || fail "--help does not name the page files"
[[ "$out" == *"--batch"* && "$out" == *"Exit status"* ]] || fail "--help does not tell of --batch and the statuses"

out=$("$PAGETWIN" --version </dev/null 2>/dev/null) || fail "--version exited $?"
[[ "$out" =~ ^pagetwin\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed: $out"

for option in --help --version; do
  for redirect in ">/dev/full" ">&-"; do
    err=$(eval '"$PAGETWIN" $option </dev/null 2>&1 '"$redirect")
    status=$?
    [ "$status" -eq 2 ] || fail "$option $redirect exited $status, not 2"
    [[ "$err" == "pagetwin: cannot write to standard output: "* ]] || fail "$option $redirect said: $err"
  done
done

# An option that does not exist: one line saying so and the usage, status 2.
err=$("$PAGETWIN" --verbose report.txt </dev/null 2>&1 >/dev/null)
status=$?
[ "$status" -eq 2 ] || fail "an unknown option exited $status, not 2"
[ "$(head -n 1 <<<"$err")" = "pagetwin: unknown option --verbose" ] || fail "an unknown option printed: $err"
[[ "$err" == *"Usage: pagetwin"* ]] || fail "no usage after an unknown option"

# After -- a name that looks like an option is a file name: without a terminal it is
# refused with status 2, and the refusal names --batch.
err=$("$PAGETWIN" -- --verbose </dev/null 2>&1 >/dev/null)
status=$?
[ "$status" -eq 2 ] || fail "a file name without a terminal exited $status, not 2"
# (Which terminal is missing depends on whether the test has a controlling one.)
[[ "$err" == "pagetwin: standard input and output must be a terminal"*"--batch"* ||
  "$err" == "pagetwin: there is no controlling terminal"*"--batch"* ]] || fail "the refusal reads: $err"
echo "ok: --help and --version answer without the screen and report a failed write; wrong options are told apart from file names"
