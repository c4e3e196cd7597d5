# The command-line conveniences: --help and --version print their text on standard
# output and exit 0 without taking over the terminal, even when there is none; when
# standard output cannot take the text (a full device, a closed descriptor) they
# exit 2 with a message on standard error.
PAGETWIN=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$("$PAGETWIN" --help </dev/null 2>/dev/null) || fail "--help exited $?"
[[ "$out" == "Usage: pagetwin FILE"* ]] || fail "--help printed: $out"
[[ "$out" == *"FILE.1ST"* && "$out" == *"FILE.2ND"* ]] || fail "--help does not name the page files"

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

# Anything else is a file name: without a terminal it is refused with status 2.
"$PAGETWIN" --verbose </dev/null >/dev/null 2>&1
status=$?
[ "$status" -eq 2 ] || fail "a file name without a terminal exited $status, not 2"
echo "ok: --help and --version answer without the screen, and report a failed write"
