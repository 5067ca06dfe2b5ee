#!/usr/bin/env bash
# gapwright on many small files against sed and grep on the same files.
#   bench/many_files.sh TOOL [pairs] [files]
# Generates FILES (default 2,000) files of 2 to 20 KB (bench/texts.py files:
# UTF-8, LF, about 30% blank lines), then runs each pair of commands in turn,
# PAIRS times (default 11), the one that goes first alternating:
#   -i:      TOOL collapse -i on all of them   against
#            sed -i -E '/^[[:space:]]*$/d' on all of them,
#            each on a fresh copy of the set (cp -a, then sync; not timed)
#   --check: TOOL collapse --check on all      against
#            LC_ALL=C grep -l -E '^[[:space:]]*$' on all,
#            on all cores and on one (taskset -c 0 for both)
# and prints the median wall times, the median of the per-pair ratios, and
# the ratio of the CPU times (user + system, GNU time, summed over the pairs),
# with the load before and after. Goals: at most 1.0 for -i and for --check.
# -i syncs its files before it renames them and the folder after; sed does
# neither, so the -i row also prints what one syncfs of the copied set
# costs here alone (sync -f, after a plain sync).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tool=$(realpath "${1:?usage: many_files.sh TOOL [pairs] [files]}")
pairs=${2:-11}
count=${3:-2000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

[ -x /usr/bin/time ] || { echo "needs GNU time: apt-get install time" >&2; exit 2; }
python3 "$root/bench/texts.py" files "$work/set" "$count"
echo "$count files, $(du -sk "$work/set" | cut -f1) KB; $(nproc) cores; load:$(uptime | sed 's/.*load average://')"

median() { printf '%s\n' "$@" | sort -g | sed -n "$(( ($# + 1) / 2 ))p"; }

# One timed run: wall seconds (bash's clock) and CPU seconds (GNU time).
timed() {
  local start
  start=$EPOCHREALTIME
  /usr/bin/time -f '%U %S' -o "$work/cpu" "$@" >/dev/null 2>"$work/stderr" || true
  local user sys
  # the last line: a failing command's status comes first
  read -r user sys < <(tail -n 1 "$work/cpu")
  echo "$(echo "$EPOCHREALTIME - $start" | bc -l) $(echo "$user + $sys" | bc -l)"
}

# A fresh copy of the set in $work/copy, on the disk.
fresh() {
  rm -rf "$work/copy"
  cp -a "$work/set" "$work/copy"
  sync
}

# pair LABEL FRESH "A" "B": PAIRS pairs of A and B in turn (words split on
# spaces, the set's files appended); with FRESH=1 each on a fresh copy.
pair() {
  local label=$1 copy=$2 a=$3 b=$4
  local -a cmd_a cmd_b files
  read -r -a cmd_a <<<"$a"
  read -r -a cmd_b <<<"$b"
  local ta=() tb=() rs=() ca=0 cb=0 k x y cx cy
  for k in $(seq "$pairs"); do
    for side in $(( k % 2 )) $(( 1 - k % 2 )); do
      [ "$copy" = 1 ] && fresh
      local folder=$work/set
      [ "$copy" = 1 ] && folder=$work/copy
      files=("$folder"/*)
      if [ "$side" = 0 ]; then read -r x cx < <(timed "${cmd_a[@]}" "${files[@]}"); else read -r y cy < <(timed "${cmd_b[@]}" "${files[@]}"); fi
    done
    ta+=("$x") tb+=("$y")
    rs+=("$(echo "scale=3; $x / $y" | bc -l)")
    ca=$(echo "$ca + $cx" | bc -l) cb=$(echo "$cb + $cy" | bc -l)
  done
  printf '%-34s %7.3f s against %7.3f s: wall %s, CPU %s\n' "$label" "$(median "${ta[@]}")" "$(median "${tb[@]}")" \
    "$(median "${rs[@]}")" "$(echo "scale=2; $ca / $cb" | bc -l)"
}

echo "== $pairs pairs each, taken in turn; times are medians, wall the median of the per-pair ratios"
pair "collapse -i / sed -i" 1 "$tool collapse -i" "sed -i -E /^[[:space:]]*\$/d"
pair "collapse --check / grep -l" 0 "$tool collapse --check" "env LC_ALL=C grep -l -E ^[[:space:]]*\$"
pair "one core: --check / grep -l" 0 "taskset -c 0 $tool collapse --check" "taskset -c 0 env LC_ALL=C grep -l -E ^[[:space:]]*\$"

# What the disk costs -i alone: one syncfs of the file system after a copy
# of the set, the copy itself synced first by a plain sync.
syncs=()
for _ in $(seq "$pairs"); do
  fresh
  start=$EPOCHREALTIME
  sync -f "$work/copy"
  syncs+=("$(echo "$EPOCHREALTIME - $start" | bc -l)")
done
echo "one syncfs with nothing of the set left to write: $(median "${syncs[@]}") s"
echo "load after:$(uptime | sed 's/.*load average://')"
