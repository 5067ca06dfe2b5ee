#!/usr/bin/env bash
# gapwright.exe under Wine against the Linux tool on the same file, taken in
# turn.
#   bench/exe_under_wine.sh EXE LINUX_TOOL [pairs] [size-in-MB]
# EXE is build/win64/gapwright.exe, LINUX_TOOL a Release build of the same
# commit (bench/cli_vs_peers.sh builds one in build/release). Generates a
# UTF-8 text of size-in-MB (default 50) with CR LF terminators
# (bench/texts.py), then, for each row, `pairs` times (default 7): hyperfine
# runs the Linux tool once and the exe once, in alternating order, output to
# a file on the disk; prints the median wall time of each and the median
# over the pairs of exe/Linux. The rows: collapse on the file with all
# cores and on one core, and --version, which is what starting a program
# under Wine costs by itself. Set WINE to the program that runs EXE
# (default wine; WINE= runs it directly, to check this script with two
# Linux builds). Wine's prefix is WINEPREFIX, as for the tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { sed -n '2,15p' "$0" >&2; exit 2; }
exe=$(readlink -f "$1")
linux=$(readlink -f "$2")
pairs=${3:-7}
size_mb=${4:-50}
wine=${WINE-wine}
export WINEDEBUG=-all
command -v hyperfine >/dev/null || { echo "needs hyperfine: apt-get install hyperfine" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/exe_under_wine.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== generating the text in $work" >&2
python3 "$root/bench/texts.py" lines "$work/text.txt" "$size_mb"
# Wine's server stays up between the runs, as it does between a user's
# commands; it must not hold this script's output open.
# The first run also starts Wine's services, which keep its streams.
if [ -n "$wine" ]; then
  wineserver -p 60 </dev/null >/dev/null 2>&1 || true  # 2 when one runs already
  "$wine" "$exe" --version </dev/null >/dev/null 2>&1
fi

# label # command (TOOL: the program timed, OUT: its output file)
rows=(
  "collapse, all cores#TOOL collapse $work/text.txt >OUT"
  "collapse, one core#taskset -c 0 TOOL collapse $work/text.txt >OUT"
  "--version (start-up)#TOOL --version >OUT"
)

# One pair: the two commands once each, FIRST before SECOND; prints the
# Linux tool's wall time, then the exe's.
pair() {
  local command=$1 linux_first=$2 json=$work/pair.json
  local a=${command//TOOL/$linux} b=${command//TOOL/${wine:+$wine }$exe}
  a=${a//OUT/$work/out.linux} b=${b//OUT/$work/out.exe}
  local -a order=("$a" "$b")
  ((linux_first)) || order=("$b" "$a")
  hyperfine --runs 1 --warmup 0 --style none --export-json "$json" "${order[@]}" >/dev/null 2>&1 ||
    { echo "failed: ${order[*]}" >&2; exit 1; }
  python3 - "$json" "$linux_first" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
if sys.argv[2] == "0":
    results.reverse()  # the exe ran first
print(" ".join("%.6f" % r["mean"] for r in results))
PY
}

median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }

echo "load before: $(uptime)"
printf '%-24s %9s %9s %10s\n' "row" "Linux s" "exe s" "exe/Linux"
for entry in "${rows[@]}"; do
  IFS='#' read -r label command <<<"$entry"
  linux_walls=() exe_walls=() ratios=()
  for k in $(seq "$pairs"); do
    read -r wl we < <(pair "$command" $((k % 2)))
    cmp -s "$work/out.linux" "$work/out.exe" || { echo "$label: the outputs differ" >&2; exit 1; }
    linux_walls+=("$wl") exe_walls+=("$we")
    ratios+=("$(echo "scale=4; $we / $wl" | bc -l)")
  done
  printf '%-24s %9.3f %9.3f %10.2f\n' "$label" "$(median "${linux_walls[@]}")" \
    "$(median "${exe_walls[@]}")" "$(median "${ratios[@]}")"
done
echo "load after: $(uptime)"
