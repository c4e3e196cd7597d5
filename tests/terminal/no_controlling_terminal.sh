# Without a controlling terminal (setsid) the full-screen run is refused with status 2,
# and the refusal says that there is no /dev/tty, not that a redirection is wrong;
# nothing is written.
PAGETWIN=$(realpath "$1")
export PAGETWIN
command -v setsid >/dev/null || { echo "skipped: setsid is not installed"; exit 77; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/pagetwin-setsid.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cp "$2/../../examples/report.txt" "$WORK/report.txt"
for how in "report.txt </dev/null" "- <report.txt"; do
  err=$(cd "$WORK" && eval "cat report.txt | setsid -w \"\$PAGETWIN\" ${how%% *} ${how#* } 2>&1 >/dev/null")
  status=$?
  [ "$status" = 2 ] || fail "$how: exit status $status, expected 2"
  [[ "$err" == "pagetwin: there is no controlling terminal (/dev/tty: "*"): the full-screen run needs one (or use --batch)" ]] ||
    fail "$how: the refusal reads: $err"
  [ "$(ls "$WORK")" = report.txt ] || fail "$how: files were made: $(ls "$WORK")"
  echo "ok: $how under setsid: no controlling terminal, status 2"
done
