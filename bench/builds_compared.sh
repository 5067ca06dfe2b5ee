#!/usr/bin/env bash
# Two builds of gapwright on every way an input goes through the tool, taken
# in turn.
#   bench/builds_compared.sh OLD NEW [pairs] [size-in-MB]
#   bench/builds_compared.sh table OLD NEW [pairs]
# OLD and NEW are gapwright binaries: say an older commit's Release build
# against this tree's (bench/cli_vs_peers.sh builds one in build/release).
# Generates a UTF-8 text of size-in-MB (default 100) with CR LF terminators
# (bench/texts.py) and the same text in cp932, EUC-JP and UTF-16LE, a
# quarter of it in UTF-32LE (through iconv), 1,000,000 lines in UTF-8 and in
# cp932, and 50 MB of empty lines. Then, for each path, `pairs` times
# (default 7): hyperfine runs OLD once and NEW once, in alternating order
# (the file -i rewrites is copied and synced before each run, untimed;
# output goes to a file on the disk), and the script prints the median wall
# time of each and, over the pairs, the median of NEW/OLD for wall time and
# for CPU time (user + system). A ratio above 1 is NEW slower.
# With `table`, the paths are the gapwright commands of the table of goals
# (bench/cli_vs_peers.sh table) on its texts: each row's gapwright side,
# and its other side too where that is gapwright.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
table=false
if [ "${1:-}" = table ]; then
  table=true
  shift
fi
[ $# -ge 2 ] || { sed -n '2,19p' "$0" >&2; exit 2; }
old=$(readlink -f "$1")
new=$(readlink -f "$2")
pairs=${3:-7}
size_mb=${4:-100}
command -v hyperfine >/dev/null || { echo "needs hyperfine: apt-get install hyperfine" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/builds_compared.XXXXXX")
trap 'rm -rf "$work"' EXIT

if $table; then
  echo "== generating the table's texts in $work" >&2
  # shellcheck source=bench/table_texts.sh
  source "$root/bench/table_texts.sh"
  table_texts "$work" "$old"
  # The rewrites work on copies: OUT names a folder here.
  paths=(
    "2,000 files: collapse -i#TOOL collapse -i OUT/*#rm -rf OUT && cp -r $work/many OUT && sync"
    "2,000 files: collapse --check#TOOL collapse --check $work/many/* >/dev/null; true#"
    "50 x --version#for i in \$(seq 50); do TOOL --version; done >/dev/null#"
    "one core, 50 MB (LF) to a file#taskset -c 0 TOOL collapse $work/f50.txt >OUT.txt#"
    "tidy 50 MB: collapse -i#TOOL collapse -i OUT/t.txt#rm -rf OUT && mkdir OUT && cp $work/tidy50.txt OUT/t.txt && sync"
    "tidy 50 MB: collapse --check#TOOL collapse --check $work/tidy50.txt >/dev/null; true#"
    "UTF-16LE 50 MB#TOOL collapse $work/f50.u16le >OUT.txt#"
    "UTF-8 50 MB#TOOL collapse $work/f50.txt >OUT.txt#"
    "cp932 38 MB detected#TOOL collapse $work/f50.cp932 >OUT.txt#"
    "cp932 38 MB given#TOOL collapse --encoding cp932 $work/f50.cp932 >OUT.txt#"
    "cp932 20 KB detected#TOOL collapse $work/small.cp932 >OUT.txt#"
    "cp932 20 KB given#TOOL collapse --encoding cp932 $work/small.cp932 >OUT.txt#"
    "pipe: --lines 1000:2000#cat $work/f50.txt | TOOL collapse --lines 1000:2000 >OUT.txt#"
    "pipe: the whole run#cat $work/f50.txt | TOOL collapse >OUT.txt#"
    "empty CR LF: --lines 1:N#TOOL collapse --lines 1:10000000 $work/empty20.txt >OUT.txt#"
    "empty CR LF: whole#TOOL collapse $work/empty20.txt >OUT.txt#"
    "lone CRs: --lines 1:N#TOOL collapse --lines 1:20000000 $work/crs20.txt >OUT.txt#"
    "lone CRs: whole#TOOL collapse $work/crs20.txt >OUT.txt#"
    "256 MiB line of spaces#TOOL collapse $work/spaces.txt >OUT.txt#"
  )
else
echo "== generating the texts in $work" >&2
python3 "$root/bench/texts.py" lines "$work/text.txt" "$size_mb"
python3 "$root/bench/texts.py" million "$work/million.txt"
python3 "$root/bench/texts.py" blank "$work/blank.txt"
iconv -f UTF-8 -t CP932 "$work/text.txt" >"$work/text.cp932"
iconv -f UTF-8 -t EUC-JP "$work/text.txt" >"$work/text.eucjp"
iconv -f UTF-8 -t CP932 "$work/million.txt" >"$work/million.cp932"
{ printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$work/text.txt"; } >"$work/text.utf16"
head -c $((size_mb * 250000)) "$work/text.txt" | sed '$d' >"$work/quarter.txt"
{ printf '\xff\xfe\x00\x00'; iconv -f UTF-8 -t UTF-32LE "$work/quarter.txt"; } >"$work/quarter.utf32"

# label # command (TOOL: the build timed, OUT: its output file) # untimed
# preparation before each run
paths=(
  "UTF-8 file, one core#taskset -c 0 TOOL collapse $work/text.txt >OUT#"
  "UTF-8 file, all cores#TOOL collapse $work/text.txt >OUT#"
  "UTF-8 file as standard input#TOOL collapse <$work/text.txt >OUT#"
  "UTF-8 pipe#cat $work/text.txt | TOOL collapse >OUT#"
  "UTF-8 file, -i#TOOL collapse -i OUT#cp $work/text.txt OUT && sync OUT"
  "--lines, 1,000,000 lines#TOOL collapse --lines 1:1000000 $work/million.txt >OUT#"
  "limit --lines (whole text)#TOOL limit --max 1 --lines 1:1000000 $work/million.txt >OUT#"
  "cp932 file#TOOL collapse $work/text.cp932 >OUT#"
  "EUC-JP file#TOOL collapse $work/text.eucjp >OUT#"
  "UTF-16 file#TOOL collapse $work/text.utf16 >OUT#"
  "UTF-32 file (iconv)#TOOL collapse $work/quarter.utf32 >OUT#"
  "--lines, cp932 file#TOOL collapse --lines 1:1000000 $work/million.cp932 >OUT#"
  "cp932 pipe#cat $work/text.cp932 | TOOL collapse >OUT#"
  "empty lines, collapse#TOOL collapse $work/blank.txt >OUT#"
  "empty lines, double#TOOL double $work/blank.txt >OUT#"
  "empty lines, pipe#cat $work/blank.txt | TOOL collapse >OUT#"
)
fi

# One pair: hyperfine runs both commands once, FIRST before SECOND, and
# prints "wall-old cpu-old wall-new cpu-new".
pair() {
  local first=$1 second=$2 command=$3 prepare=$4 json=$work/pair.json
  local a=${command//TOOL/$first} b=${command//TOOL/$second}
  a=${a//OUT/$work/out.a} b=${b//OUT/$work/out.b}
  local -a prep=()
  if [ -n "$prepare" ]; then
    prep=(--prepare "${prepare//OUT/$work/out.a}" --prepare "${prepare//OUT/$work/out.b}")
  fi
  hyperfine --runs 1 --warmup 0 --style none "${prep[@]}" --export-json "$json" "$a" "$b" >/dev/null 2>&1 ||
    { echo "failed: $a" >&2; exit 1; }
  python3 - "$json" "$first" "$old" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
if sys.argv[2] != sys.argv[3]:
    results.reverse()  # NEW ran first
print(" ".join("%.6f %.6f" % (r["mean"], r["user"] + r["system"]) for r in results))
PY
}

median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }

sync  # the texts just written go to the disk before the first pair
echo "load before: $(uptime)"
printf '%-30s %9s %9s %10s %10s\n' "path" "OLD s" "NEW s" "NEW/OLD" "CPU ratio"
for entry in "${paths[@]}"; do
  IFS='#' read -r label command prepare <<<"$entry"
  walls_old=() walls_new=() ratios=() cpu_ratios=()
  for k in $(seq "$pairs"); do
    if ((k % 2)); then
      read -r wo co wn cn < <(pair "$old" "$new" "$command" "$prepare")
    else
      read -r wo co wn cn < <(pair "$new" "$old" "$command" "$prepare")
    fi
    walls_old+=("$wo") walls_new+=("$wn")
    ratios+=("$(echo "scale=4; $wn / $wo" | bc -l)")
    cpu_ratios+=("$(echo "scale=4; $cn / $co" | bc -l)")
  done
  printf '%-30s %9.3f %9.3f %10.2f %10.2f\n' "$label" "$(median "${walls_old[@]}")" \
    "$(median "${walls_new[@]}")" "$(median "${ratios[@]}")" "$(median "${cpu_ratios[@]}")"
done
echo "load after: $(uptime)"
