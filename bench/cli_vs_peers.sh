#!/usr/bin/env bash
# gapwright against the usual shell tools.
#   bench/cli_vs_peers.sh [size-in-MB] [repetitions] [pipe-GB]
#   bench/cli_vs_peers.sh table [pairs]
# "table" times only the table of goals in README ("Speed against the
# floor"): every row a ratio of two commands taken in turn, `pairs` times
# (default 7, at least 5), the median of the per-pair ratios, with peak
# memory where a row's goal has one and the load before and after. Set
# GAPWRIGHT_TOOL to a built gapwright to time it instead of building one.
#
# Without "table": builds gapwright in Release (-O2) into $GAPWRIGHT_BUILD
# (default build/release), generates a UTF-8 text with CR LF terminators and
# about 30% blank lines (some of spaces, tabs or U+3000), the same text with
# LF terminators, and 50 MB of empty CR LF lines; then times, with several
# repetitions each (medians):
#   files:  gapwright collapse (CR LF text)  against  cat -s (LF text)
#           gapwright delete   (CR LF text)  against  awk NF (LF text)
#   one core and all cores: gapwright collapse against cat -s, both on the
#           LF text, both pinned with taskset -c 0 for one core
#   pipes:  cat TEXT | gapwright collapse  against  cat TEXT | cat -s
#   pipe-GB (default 2) of text piped into every operation once: peak memory
#   long blank runs: every operation on the empty lines, from the file and
#           from a pipe, against collapse
# and prints the times, the peak memory (GNU time) and their ratios.
# Goals: collapse within 1.0x cat -s on one core and 0.7x with threads;
# piped within 1.5x cat -s piped; at most 64 MiB for pipe-GB piped in, any
# operation; on long blank runs every operation within 2x collapse's time and
# memory; peak memory for files at most 3x the file size.
# Then -i against the same result written into a file beside it (goal: at
# most 1.3x), --lines against the whole-file run (lines_vs_whole), and 2,000
# small files: -i against sed -i, --check against grep -l (many_files.sh;
# goals: at most 1.0x).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=peers
if [ "${1:-}" = table ]; then
  mode=table
  shift
fi
size_mb=${1:-100}
reps=${2:-5}
pipe_gb=${3:-2}
build=${GAPWRIGHT_BUILD:-$root/build/release}
work=$(mktemp -d "${TMPDIR:-/tmp}/cli_vs_peers.XXXXXX")
trap 'rm -rf "$work"' EXIT

[ -x /usr/bin/time ] || { echo "needs GNU time: apt-get install time" >&2; exit 2; }

if [ -n "${GAPWRIGHT_TOOL:-}" ]; then
  tool=$(readlink -f "$GAPWRIGHT_TOOL")
else
  echo "== building gapwright (Release, -O2) in $build" >&2
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DGAPWRIGHT_TESTS=OFF >&2
  cmake --build "$build" --target gapwright >&2
  tool=$build/cli/gapwright
fi

# shellcheck source=bench/table_texts.sh
source "$root/bench/table_texts.sh"

median() { printf '%s\n' "$@" | sort -g | sed -n "$(( ($# + 1) / 2 ))p"; }

# The table of goals: each row two commands, A (gapwright) and B (the
# yardstick), taken in turn `pairs` times, B first in every other pair; an
# untimed preparation runs before each command. Wall time from bash's clock
# around `bash -c`, peak memory from GNU time (the largest process of the
# command). Prints per row the medians of A and B, the median of the
# per-pair ratios A/B, and A's largest peak.
#   pair_row LABEL GOAL "A" "B" ["PREPARE"]
pair_row() {
  local label=$1 goal=$2 a=$3 b=$4 prepare=${5:-}
  local ta=() tb=() rs=() peak=0 k x y kb
  run_timed() {  # command, file for the seconds; prints the peak KB
    [ -n "$prepare" ] && bash -c "$prepare"
    local start=$EPOCHREALTIME
    /usr/bin/time -f '%M' -o "$work/mem" bash -c "$1" >/dev/null 2>"$work/err" ||
      { echo "failed: $1" >&2; cat "$work/err" >&2; exit 1; }
    echo "$EPOCHREALTIME - $start" | bc -l >"$2"
    tail -n 1 "$work/mem"
  }
  for k in $(seq "$pairs"); do
    if ((k % 2)); then
      kb=$(run_timed "$a" "$work/ta")
      run_timed "$b" "$work/tb" >/dev/null
    else
      run_timed "$b" "$work/tb" >/dev/null
      kb=$(run_timed "$a" "$work/ta")
    fi
    x=$(cat "$work/ta") y=$(cat "$work/tb")
    ta+=("$x") tb+=("$y")
    rs+=("$(echo "scale=4; $x / $y" | bc -l)")
    ((kb > peak)) && peak=$kb
  done
  printf '%-52s %8.4f %8.4f %7.2f %8.1f   %s\n' "$label" "$(median "${ta[@]}")" "$(median "${tb[@]}")" \
    "$(median "${rs[@]}")" "$(echo "$peak / 1024" | bc -l)" "$goal"
}

floor_table() {
  pairs=$1
  ((pairs >= 5)) || { echo "table: at least 5 pairs" >&2; exit 2; }
  local t=$work/table
  mkdir -p "$t"
  echo "== generating the table's texts in $t" >&2
  table_texts "$t" "$tool"
  local out=$t/out
  echo "gapwright: $tool"
  echo "load before: $(uptime)"
  echo "cores: $(nproc); $pairs pairs a row, the two commands taken in turn"
  printf '%-52s %8s %8s %7s %8s   %s\n' "row (A against B)" "A s" "B s" "A/B" "A MiB" "goal"
  # -i rewrites a fresh copy of the 2,000 files, made and synced before
  # each run and not timed; both sides rewrite every file.
  local copy="rm -rf $t/set && cp -r $t/many $t/set && sync"
  pair_row "2,000 files: collapse -i / sed -i" "<= 1.0" \
    "$tool collapse -i $t/set/*" "sed -i -E '/^[[:space:]]*\$/d' $t/set/*" "$copy"
  pair_row "2,000 files: collapse --check / grep -l" "<= 1.0" \
    "$tool collapse --check $t/many/* >/dev/null; true" \
    "LC_ALL=C grep -l -E '^[[:space:]]*\$' $t/many/* >/dev/null; true"
  pair_row "50 x --version / 50 x cat --version" "<= 1.1" \
    "for i in \$(seq 50); do $tool --version; done" "for i in \$(seq 50); do cat --version; done"
  pair_row "one core, 50 MB to a file: collapse / cat" "<= 1.5" \
    "taskset -c 0 $tool collapse $t/f50.txt >$out" "taskset -c 0 cat $t/f50.txt >$out"
  # A file that needs no change, the common case of -i in hooks: -i must
  # cost what --check costs (both read it in parts; neither writes).
  pair_row "tidy 50 MB: collapse -i / collapse --check" "<= 1.1" \
    "$tool collapse -i $t/tidy50.txt" "$tool collapse --check $t/tidy50.txt >/dev/null; true"
  pair_row "UTF-16LE / the same text in UTF-8 (50 MB)" "<= 1.5, <= 64 MiB" \
    "$tool collapse $t/f50.u16le >$out" "$tool collapse $t/f50.txt >$out"
  pair_row "cp932 detected / --encoding cp932 (38 MB)" "<= 1.1" \
    "$tool collapse $t/f50.cp932 >$out" "$tool collapse --encoding cp932 $t/f50.cp932 >$out"
  pair_row "cp932 detected / --encoding cp932 (20 KB)" "<= 1.1" \
    "$tool collapse $t/small.cp932 >$out" "$tool collapse --encoding cp932 $t/small.cp932 >$out"
  pair_row "pipe: --lines 1000:2000 / the whole run" "<= 1.5, <= 64 MiB" \
    "cat $t/f50.txt | $tool collapse --lines 1000:2000 >$out" "cat $t/f50.txt | $tool collapse >$out"
  pair_row "20 MB empty CR LF lines: --lines 1:N / whole" "<= 3, <= 64 MiB" \
    "$tool collapse --lines 1:10000000 $t/empty20.txt >$out" "$tool collapse $t/empty20.txt >$out"
  pair_row "20 MB lone CRs: --lines 1:N / whole" "<= 3, <= 64 MiB" \
    "$tool collapse --lines 1:20000000 $t/crs20.txt >$out" "$tool collapse $t/crs20.txt >$out"
  pair_row "256 MiB line of spaces: collapse / cat" "<= 64 MiB" \
    "$tool collapse $t/spaces.txt >$out" "cat $t/spaces.txt >$out"
  echo "load after: $(uptime)"
}

if [ "$mode" = table ]; then
  floor_table "${1:-7}"
  exit 0
fi

echo "== generating ${size_mb} MB of text" >&2
python3 "$root/bench/texts.py" lines "$work/crlf.txt" "$size_mb"
tr -d '\r' <"$work/crlf.txt" >"$work/lf.txt"
bytes=$(stat -c %s "$work/crlf.txt")
echo "text: $bytes bytes (CR LF), $(stat -c %s "$work/lf.txt") bytes (LF)," \
  "$(wc -l <"$work/lf.txt") lines, $(grep -vc '[^[:space:]]' "$work/lf.txt" || true) of them blank"

python3 "$root/bench/texts.py" blank "$work/blank.txt"
echo "blank runs: $(stat -c %s "$work/blank.txt") bytes, all but two lines empty (CR LF)"


# median wall seconds, largest peak KB and median CPU seconds (user + system)
# over the repetitions of one command. measure FILE CMD...: FILE on standard
# input; measure_pipe FILE CMD...: FILE through cat and a pipe (the time is
# the pipe's, the memory the command's).
run_measured() {
  local mode=$1 input=$2; shift 2
  local times=() cpus=() peak=0 t kb user sys
  for _ in $(seq "$reps"); do
    if [ "$mode" = pipe ]; then
      # shellcheck disable=SC2002 # the pipe is what is measured
      cat "$input" | /usr/bin/time -f '%e %M %U %S' -o "$work/time" "$@" >/dev/null
    else
      /usr/bin/time -f '%e %M %U %S' -o "$work/time" "$@" <"$input" >/dev/null
    fi
    read -r t kb user sys <"$work/time"
    times+=("$t")
    cpus+=("$(echo "$user + $sys" | bc -l)")
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  printf '%s %s %s\n' "$(median "${times[@]}")" "$peak" "$(median "${cpus[@]}")"
}
measure() { run_measured file "$@"; }
measure_pipe() { run_measured pipe "$@"; }

# Two commands taken in turn, one run of each per repetition, so that the
# load of a shared machine falls on both alike: prints the median wall
# seconds of each and the median of the per-repetition ratios.
#   measure_pair file|pipe INPUT "CMD A" "CMD B"   (words split on spaces)
measure_pair() {
  local mode=$1 input=$2 a=$3 b=$4
  local ta=() tb=() rs=() x y
  local -a cmd_a cmd_b
  read -r -a cmd_a <<<"$a"
  read -r -a cmd_b <<<"$b"
  for _ in $(seq "$reps"); do
    if [ "$mode" = pipe ]; then
      # shellcheck disable=SC2002 # the pipe is what is measured
      cat "$input" | /usr/bin/time -f '%e' -o "$work/ta" "${cmd_a[@]}" >/dev/null
      # shellcheck disable=SC2002
      cat "$input" | /usr/bin/time -f '%e' -o "$work/tb" "${cmd_b[@]}" >/dev/null
    else
      /usr/bin/time -f '%e' -o "$work/ta" "${cmd_a[@]}" <"$input" >/dev/null
      /usr/bin/time -f '%e' -o "$work/tb" "${cmd_b[@]}" <"$input" >/dev/null
    fi
    x=$(cat "$work/ta") y=$(cat "$work/tb")
    ta+=("$x") tb+=("$y")
    rs+=("$(echo "scale=3; $x / ($y + 0.001)" | bc -l)")
  done
  printf '%s %s %s\n' "$(median "${ta[@]}")" "$(median "${tb[@]}")" "$(median "${rs[@]}")"
}

ratio() { echo "scale=2; $1 / ($2 + 0.001)" | bc -l; }
row() {
  printf '%-34s %6.2f s wall %6.2f s CPU %10d KB peak\n' "$1" "$2" "$4" "$3"
}

echo "== files, $reps repetitions each (median wall time)"
read -r t_collapse m_collapse c_collapse < <(measure "$work/crlf.txt" "$tool" collapse)
read -r t_cat m_cat c_cat < <(measure "$work/lf.txt" cat -s)
read -r t_delete m_delete c_delete < <(measure "$work/crlf.txt" "$tool" delete)
read -r t_awk m_awk c_awk < <(measure "$work/lf.txt" awk NF)
row "gapwright collapse" "$t_collapse" "$m_collapse" "$c_collapse"
row "cat -s" "$t_cat" "$m_cat" "$c_cat"
row "gapwright delete" "$t_delete" "$m_delete" "$c_delete"
row "awk NF ($(readlink -f "$(command -v awk)" | xargs basename))" "$t_awk" "$m_awk" "$c_awk"
echo "collapse / cat -s : $(ratio "$t_collapse" "$t_cat")   (goal <= 1.5)"
echo "collapse / awk NF : $(ratio "$t_collapse" "$t_awk")   (goal < 1)"
echo "delete   / awk NF : $(ratio "$t_delete" "$t_awk")"
echo "peak memory / file size: collapse $(ratio "$m_collapse * 1024" "$bytes"), delete $(ratio "$m_delete * 1024" "$bytes")   (goal <= 3)"

echo "== -i against >file, $reps repetitions each"
# -i rewrites a fresh copy each time (the copy is not timed); standard
# output goes to a file beside it, so both write the same bytes to the same
# disk. -i also syncs the new file before its rename. The copy is synced
# first, untimed, as a file one edits is on the disk already: the file
# system starts writing a copy made over an existing file at once, and -i's
# sync would wait behind those 100 MB.
measure_files() {
  local mode=$1
  local times=() peak=0 t kb user sys
  for _ in $(seq "$reps"); do
    cp "$work/crlf.txt" "$work/edit.txt"
    rm -f "$work/out.txt"
    sync
    if [ "$mode" = inplace ]; then
      /usr/bin/time -f '%e %M %U %S' -o "$work/time" "$tool" collapse -i "$work/edit.txt"
    else
      /usr/bin/time -f '%e %M %U %S' -o "$work/time" "$tool" collapse "$work/edit.txt" >"$work/out.txt"
    fi
    read -r t kb user sys <"$work/time"
    times+=("$t")
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  printf '%s %s\n' "$(printf '%s\n' "${times[@]}" | sort -g | sed -n "$(( (reps + 1) / 2 ))p")" "$peak"
}
read -r t_inplace m_inplace < <(measure_files inplace)
read -r t_stdout m_stdout < <(measure_files stdout)
row "gapwright collapse -i" "$t_inplace" "$m_inplace" 0
row "gapwright collapse >file" "$t_stdout" "$m_stdout" 0
echo "-i / >file : $(ratio "$t_inplace" "$t_stdout")   (goal <= 1.3), peak memory $(ratio "$m_inplace" "$m_stdout")"

echo "== one core and all cores, the LF text for both, taken in turn"
read -r t_gw1 t_cat1 r_1 < <(measure_pair file "$work/lf.txt" "taskset -c 0 $tool collapse" "taskset -c 0 cat -s")
read -r t_gwn t_catn r_n < <(measure_pair file "$work/lf.txt" "$tool collapse" "cat -s")
echo "taskset -c 0: gapwright collapse $t_gw1 s, cat -s $t_cat1 s"
echo "all cores:    gapwright collapse $t_gwn s, cat -s $t_catn s"
echo "one core: collapse / cat -s : $r_1   (goal <= 1.0)"
echo "threads:  collapse / cat -s : $r_n   (goal <= 0.7)"

echo "== pipes: cat TEXT | ..., taken in turn"
read -r t_pgw t_pcat r_p < <(measure_pair pipe "$work/lf.txt" "$tool collapse" "cat -s")
read -r _ _ r_p1 < <(measure_pair pipe "$work/lf.txt" "taskset -c 0 $tool collapse" "taskset -c 0 cat -s")
read -r _ m_pgw _ < <(measure_pipe "$work/lf.txt" "$tool" collapse)
echo "| gapwright collapse $t_pgw s ($m_pgw KB peak), | cat -s $t_pcat s"
echo "piped: collapse / cat -s : $r_p   (goal <= 1.5); both on core 0: $r_p1"

ops=(delete collapse shrink double grow empty-whitespace "limit --max 1")

echo "== ${pipe_gb} GB piped in (the CR LF text repeated), once each"
copies=$(( pipe_gb * 1000 * 1000 * 1000 / bytes + 1 ))
piped_big() {
  for _ in $(seq "$copies"); do cat "$work/crlf.txt"; done |
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null
  cat "$work/time"
}
worst_kb=0
read -r t_bigcat m_bigcat < <(piped_big cat -s)
row "| cat -s" "$t_bigcat" "$m_bigcat" 0
for op in "${ops[@]}"; do
  # shellcheck disable=SC2086
  read -r t kb < <(piped_big "$tool" $op)
  row "| gapwright $op" "$t" "$kb" 0
  [ "$kb" -gt "$worst_kb" ] && worst_kb=$kb
done
echo "largest peak memory: $(ratio "$worst_kb" 1024) MiB for $(( copies * bytes / 1000000 )) MB   (goal <= 64)"

echo "== long blank runs: 50 MB of empty lines"
read -r t_bc m_bc _ < <(measure "$work/blank.txt" "$tool" collapse)
read -r t_bcp m_bcp _ < <(measure_pipe "$work/blank.txt" "$tool" collapse)
worst_t=0 worst_m=0
for op in "${ops[@]}"; do
  # shellcheck disable=SC2086
  read -r t kb c < <(measure "$work/blank.txt" "$tool" $op)
  # shellcheck disable=SC2086
  read -r tp kbp cp < <(measure_pipe "$work/blank.txt" "$tool" $op)
  row "gapwright $op" "$t" "$kb" "$c"
  row "| gapwright $op" "$tp" "$kbp" "$cp"
  for r in "$(ratio "$t" "$t_bc")" "$(ratio "$tp" "$t_bcp")"; do
    worst_t=$(echo "if ($r > $worst_t) $r else $worst_t" | bc -l)
  done
  for r in "$(ratio "$kb" "$m_bc")" "$(ratio "$kbp" "$m_bcp")"; do
    worst_m=$(echo "if ($r > $worst_m) $r else $worst_m" | bc -l)
  done
done
echo "worst operation / collapse: time $worst_t, memory $worst_m   (goal <= 2)"

# --lines against the whole-file run: the plug-in's own command on the
# simulated editor, over every line of a text of 1,000,000 lines (mixed
# terminators and blank runs, as above) and over a single line of
# ${size_mb} MB. Goals: at most 3x the whole-file run's wall time and at most
# 4x the file size in peak memory.
lines_vs_whole() {
  echo "== generating 1,000,000 lines and a single line of ${size_mb} MB" >&2
  python3 "$root/bench/texts.py" million "$work/million.txt" "$work/oneline.txt" "$size_mb"
  # the files are given by name
  local name file n t_whole m_whole c_whole t_lines m_lines c_lines bytes
  for name in million oneline; do
    file=$work/$name.txt
    bytes=$(stat -c %s "$file")
    n=1000000  # every line: at most 1,000,000 (a lone CR before an LF line joins two)
    [ "$name" = oneline ] && n=3
    read -r t_whole m_whole c_whole < <(measure /dev/null "$tool" collapse "$file")
    read -r t_lines m_lines c_lines < <(measure /dev/null "$tool" collapse --lines "1:$n" "$file")
    echo "-- $name: $bytes bytes"
    row "collapse" "$t_whole" "$m_whole" "$c_whole"
    row "collapse --lines 1:$n" "$t_lines" "$m_lines" "$c_lines"
    echo "--lines / whole: time $(ratio "$t_lines" "$t_whole") (goal <= 3)," \
      "peak memory / file size $(ratio "$m_lines * 1024" "$bytes") (goal <= 4)"
  done
}
lines_vs_whole

echo "== many small files: -i against sed -i, --check against grep -l"
"$root/bench/many_files.sh" "$tool" "$reps"
