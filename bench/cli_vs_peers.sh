#!/usr/bin/env bash
# gapwright against the usual shell tools on a 100 MB text.
#   bench/cli_vs_peers.sh [size-in-MB] [repetitions]
# Builds gapwright in Release (-O2) into $GAPWRIGHT_BUILD (default
# build/release), generates a UTF-8 text with CR LF terminators and about 30%
# blank lines (some of spaces, tabs or U+3000) and the same text with LF
# terminators, then times, with several repetitions each:
#   gapwright collapse (CR LF text)  against  cat -s (LF text)
#   gapwright delete   (CR LF text)  against  awk NF (LF text)
#   gapwright collapse -i FILE  against  gapwright collapse FILE >OUT
#   (the same result written into a file in the same folder)
# and prints the median times, their ratios and the peak memory (GNU time).
# Goals: collapse within 1.5x cat -s and faster than awk NF; peak memory at
# most 3x the file size; -i within 1.3x of writing to standard output. At
# the end, --lines against the whole-file run (lines_vs_whole).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size_mb=${1:-100}
reps=${2:-5}
build=${GAPWRIGHT_BUILD:-$root/build/release}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

[ -x /usr/bin/time ] || { echo "needs GNU time: apt-get install time" >&2; exit 2; }

echo "== building gapwright (Release, -O2) in $build" >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DGAPWRIGHT_TESTS=OFF >&2
cmake --build "$build" --target gapwright >&2
tool=$build/cli/gapwright

echo "== generating ${size_mb} MB of text" >&2
python3 - "$work/crlf.txt" "$size_mb" <<'PY'
import random, sys
random.seed(1)
path, size = sys.argv[1], int(sys.argv[2]) * 1000 * 1000
words = ["空白行", "テキスト", "編集", "段落", "文字", "line", "blank", "text", "行末", "改行",
         "ファイル", "変換", "東京", "春", "note", "data", "の", "を", "に", "は"]
blanks = ["", "", "", " ", "  ", "\t", "\u3000", " \t"]
pool = []
for _ in range(20000):
    if random.random() < 0.3:
        pool.append(random.choice(blanks))
    else:
        pool.append(" ".join(random.choice(words) for _ in range(random.randint(2, 12))))
with open(path, "wb") as out:
    written = 0
    while written < size:
        chunk = ("\r\n".join(random.choice(pool) for _ in range(50000)) + "\r\n").encode()
        out.write(chunk)
        written += len(chunk)
PY
tr -d '\r' <"$work/crlf.txt" >"$work/lf.txt"
bytes=$(stat -c %s "$work/crlf.txt")
echo "text: $bytes bytes (CR LF), $(stat -c %s "$work/lf.txt") bytes (LF)," \
  "$(wc -l <"$work/lf.txt") lines, $(grep -vc '[^[:space:]]' "$work/lf.txt" || true) of them blank"

# median wall seconds, largest peak KB and median CPU seconds (user + system)
# over the repetitions of one command
measure() {
  local input=$1; shift
  local times=() cpus=() peak=0 t kb user sys
  for _ in $(seq "$reps"); do
    /usr/bin/time -f '%e %M %U %S' -o "$work/time" "$@" <"$input" >/dev/null
    read -r t kb user sys <"$work/time"
    times+=("$t")
    cpus+=("$(echo "$user + $sys" | bc -l)")
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  median() { printf '%s\n' "$@" | sort -g | sed -n "$(( (reps + 1) / 2 ))p"; }
  printf '%s %s %s\n' "$(median "${times[@]}")" "$peak" "$(median "${cpus[@]}")"
}

echo "== timing, $reps repetitions each (median wall time)"
read -r t_collapse m_collapse c_collapse < <(measure "$work/crlf.txt" "$tool" collapse)
read -r t_cat m_cat c_cat < <(measure "$work/lf.txt" cat -s)
read -r t_delete m_delete c_delete < <(measure "$work/crlf.txt" "$tool" delete)
read -r t_awk m_awk c_awk < <(measure "$work/lf.txt" awk NF)

# -i rewrites a fresh copy each time (the copy is not timed); standard
# output goes to a file beside it, so both write the same bytes to the same
# disk. -i also syncs the new file before its rename.
measure_files() {
  local mode=$1
  local times=() peak=0 t kb user sys
  for _ in $(seq "$reps"); do
    cp "$work/crlf.txt" "$work/edit.txt"
    rm -f "$work/out.txt"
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

# gapwright edits pieces of the text on up to 8 threads: wall time is what
# the user waits, CPU time what the machine spends.
row() {
  printf '%-22s %6.2f s wall %6.2f s CPU %10d KB peak (%.2f x file size)\n' \
    "$1" "$2" "$4" "$3" "$(echo "$3 * 1024 / $bytes" | bc -l)"
}
row "gapwright collapse" "$t_collapse" "$m_collapse" "$c_collapse"
row "cat -s" "$t_cat" "$m_cat" "$c_cat"
row "gapwright delete" "$t_delete" "$m_delete" "$c_delete"
row "awk NF ($(readlink -f "$(command -v awk)" | xargs basename))" "$t_awk" "$m_awk" "$c_awk"
files_row() {
  printf '%-22s %6.2f s wall %10d KB peak (%.2f x file size)\n' \
    "$1" "$2" "$3" "$(echo "$3 * 1024 / $bytes" | bc -l)"
}
files_row "gapwright collapse -i" "$t_inplace" "$m_inplace"
files_row "collapse >file" "$t_stdout" "$m_stdout"
ratio() { echo "scale=2; $1 / $2" | bc -l; }
echo "collapse / cat -s : $(ratio "$t_collapse" "$t_cat")   (goal <= 1.5)"
echo "collapse / awk NF : $(ratio "$t_collapse" "$t_awk")   (goal < 1)"
echo "delete   / awk NF : $(ratio "$t_delete" "$t_awk")"
echo "-i       / >file  : $(ratio "$t_inplace" "$t_stdout")   (goal <= 1.3), peak memory $(ratio "$m_inplace" "$m_stdout")"
echo "peak memory / file size: collapse $(ratio "$m_collapse * 1024" "$bytes"), delete $(ratio "$m_delete * 1024" "$bytes")   (goal <= 3)"

# --lines against the whole-file run: the plug-in's own command on the
# simulated editor, over every line of a text of 1,000,000 lines (mixed
# terminators and blank runs, as above) and over a single line of
# ${size_mb} MB. Goals: at most 3x the whole-file run's wall time and at most
# 4x the file size in peak memory.
lines_vs_whole() {
  echo "== generating 1,000,000 lines and a single line of ${size_mb} MB" >&2
  python3 - "$work/million.txt" "$work/oneline.txt" "$size_mb" <<'PY'
import random, sys
random.seed(2)
million, oneline, size = sys.argv[1], sys.argv[2], int(sys.argv[3]) * 1000 * 1000
words = ["空白行", "テキスト", "編集", "段落", "文字", "line", "blank", "text", "行末", "改行"]
blanks = ["", "", "", " ", "\t", "\u3000"]
terminators = ["\r\n"] * 8 + ["\n", "\r"]
def line():
    if random.random() < 0.3:
        return random.choice(blanks)
    return " ".join(random.choice(words) for _ in range(random.randint(2, 12)))
pool = [line() + random.choice(terminators) for _ in range(20000)]
with open(million, "w", encoding="utf-8", newline="") as out:
    out.write("".join(random.choice(pool) for _ in range(1000000)))
with open(oneline, "wb") as out:
    chunk = " ".join(random.choice(words) for _ in range(200000)).encode()
    written = 0
    while written < size:
        piece = chunk[: size - written]
        out.write(piece)
        written += len(piece)
PY
  # the files are given by name; row() relates memory to $bytes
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
