#!/usr/bin/env bash
# Batch mode of the built program against cp of the same input, in the same run:
# wall time, CPU time and peak resident memory from /usr/bin/time -v, on 1,000 small
# files (100 to 300 lines of 40 to 80 characters; every tenth with a formfeed page
# layout) and on one file of 1 GiB. Inputs and outputs live in a scratch directory
# under $TMPDIR (or /tmp) and are removed at the end; the disk must hold about four
# times the large input. Each figure is given for every round, page cache warm (the
# inputs were just written and are read once before the first round).
#
#   bench/batch_bench.sh BUILD/pagetwin [ROUNDS] [SIZE_MIB]     (defaults: 3 and 1024)
set -euo pipefail

PAGETWIN=$(realpath "$1")
ROUNDS=${2:-3}
SIZE_MIB=${3:-1024}
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (GNU time)" >&2; exit 1; }
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/pagetwin-batch-bench.XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT

# Text lines of 40 to 80 characters from a fixed seed; with a formfeed opening every
# 61st line when FORMFEEDS is 1.
make_text() {  # LINES SEED FORMFEEDS
  awk -v lines="$1" -v seed="$2" -v ff="$3" 'BEGIN {
    srand(seed); pool = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789"
    for (i = 1; i <= lines; i++) {
      n = 40 + int(rand() * 41); s = ""
      for (j = 0; j < n; j++) s = s substr(pool, 1 + int(rand() * length(pool)), 1)
      printf "%s%s\n", (ff && i % 61 == 0 ? "\f" : ""), s
    }
  }'
}

# Runs a command under /usr/bin/time -v; prints "wall  cpu  peak-RSS".
measure() {
  /usr/bin/time -v -o "$SCRATCH/time.txt" "$@" >/dev/null
  awk -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, t, ":"); wall = (n == 3 ? t[1] * 3600 + t[2] * 60 + t[3] : t[1] * 60 + t[2]) }
    /User time/ { user = $2 } /System time/ { sys = $2 } /Maximum resident set size/ { rss = $2 }
    END { printf "%8.2f s wall %8.2f s CPU %8.1f MiB peak RSS\n", wall, user + sys, rss / 1024 }' "$SCRATCH/time.txt"
}

mkdir -p "$SCRATCH/small"
for i in $(seq 1 1000); do
  make_text $((100 + i % 201)) "$i" $((i % 10 == 0)) >"$SCRATCH/small/report$i.txt"
done
small_bytes=$(cat "$SCRATCH"/small/*.txt | wc -c)

make_text 14000 4711 0 >"$SCRATCH/block.txt"  # about 1 MiB
: >"$SCRATCH/large.txt"
while [ "$(wc -c <"$SCRATCH/large.txt")" -lt $((SIZE_MIB * 1024 * 1024)) ]; do
  for _ in $(seq 1 64); do cat "$SCRATCH/block.txt"; done >>"$SCRATCH/large.txt"
done
truncate -s $((SIZE_MIB * 1024 * 1024)) "$SCRATCH/large.txt"
rm "$SCRATCH/block.txt"
cat "$SCRATCH"/small/*.txt "$SCRATCH/large.txt" >/dev/null  # into the page cache

echo "pagetwin --batch against cp; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "1,000 small files, $((small_bytes / 1024)) KiB in all:"
for round in $(seq 1 "$ROUNDS"); do
  rm -rf "$SCRATCH/out" && mkdir "$SCRATCH/out" && sync
  printf '  round %d  pagetwin --batch  ' "$round"
  (cd "$SCRATCH/small" && measure "$PAGETWIN" --batch --quiet --output-dir="$SCRATCH/out" report*.txt)
  rm -rf "$SCRATCH/out" && mkdir "$SCRATCH/out" && sync
  printf '  round %d  cp                ' "$round"
  (cd "$SCRATCH/small" && measure cp report*.txt "$SCRATCH/out/")
done
echo "one file of $SIZE_MIB MiB (numbered pages):"
for round in $(seq 1 "$ROUNDS"); do
  rm -rf "$SCRATCH/out" && mkdir "$SCRATCH/out" && sync
  printf '  round %d  pagetwin --batch  ' "$round"
  measure "$PAGETWIN" --batch --quiet --output-dir="$SCRATCH/out" "$SCRATCH/large.txt"
  rm -rf "$SCRATCH/out" && mkdir "$SCRATCH/out" && sync
  printf '  round %d  cp                ' "$round"
  measure cp "$SCRATCH/large.txt" "$SCRATCH/out/"
done
