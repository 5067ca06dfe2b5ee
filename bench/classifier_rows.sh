#!/usr/bin/env bash
# The rows that measure the block classifier, each a pair of commands
# started directly (bench/pairs.py: no shell, output to a file truncated
# before each run, pairs in turn, medians, the load average).
#   bench/classifier_rows.sh OLD NEW [pairs]
# OLD: a build from before the classifier, NEW: this tree's. Rows:
# 1.5 M short lines on all cores against cat -s; 50 MB of mixed text on one
# core against cat; --check on texts it leaves unchanged against OLD; and
# NEW against OLD on both texts.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 2 ] || { sed -n '2,9p' "$0" >&2; exit 2; }
old=$(readlink -f "$1")
new=$(readlink -f "$2")
pairs=${3:-11}
work=$(mktemp -d "${TMPDIR:-/tmp}/classifier_rows.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$here/texts.py" short "$work/short.txt"
python3 "$here/texts.py" lines "$work/mixed.txt" 50
"$new" collapse "$work/short.txt" >"$work/short-collapsed.txt"
"$new" collapse "$work/mixed.txt" >"$work/mixed-collapsed.txt"
# The texts just written go to the disk now, not during the first row.
sync

row() {
  echo "== $1"
  shift
  python3 "$here/pairs.py" -n "$pairs" "$@"
}
row "1.5 M short lines, all cores: collapse / cat -s" \
  "$work/a" "$new collapse $work/short.txt" "$work/b" "cat -s $work/short.txt"
row "50 MB mixed text, one core: collapse / cat" --cpu 0 \
  "$work/a" "$new collapse $work/mixed.txt" "$work/b" "cat $work/mixed.txt"
row "--check, 50 MB left unchanged: NEW / OLD" \
  "$work/a" "$new collapse --check $work/mixed-collapsed.txt" "$work/b" "$old collapse --check $work/mixed-collapsed.txt"
row "--check, 50 MB left unchanged, one core: NEW / OLD" --cpu 0 \
  "$work/a" "$new collapse --check $work/mixed-collapsed.txt" "$work/b" "$old collapse --check $work/mixed-collapsed.txt"
row "--check, short lines left unchanged: NEW / OLD" \
  "$work/a" "$new collapse --check $work/short-collapsed.txt" "$work/b" "$old collapse --check $work/short-collapsed.txt"
row "1.5 M short lines, all cores: NEW / OLD" \
  "$work/a" "$new collapse $work/short.txt" "$work/b" "$old collapse $work/short.txt"
row "50 MB mixed text, one core: NEW / OLD" --cpu 0 \
  "$work/a" "$new collapse $work/mixed.txt" "$work/b" "$old collapse $work/mixed.txt"
