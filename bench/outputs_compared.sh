#!/usr/bin/env bash
# Sets two builds of gapwright side by side on the same inputs and lists
# every run whose standard output, standard error, exit code or rewritten
# file differs: the benchmark texts (smaller) in UTF-8, UTF-16LE, cp932 and
# EUC-JP, and the fuzz corpora, under every operation and mode.
#   bench/outputs_compared.sh OLD NEW [WORK]
# Prints one line a difference and a count at the end; exits 1 on any.
set -uo pipefail
old=$(readlink -f "$1")
new=$(readlink -f "$2")
work=${3:-$(mktemp -d)}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$work/texts" "$work/out"
t=$work/texts

if [ ! -e "$t/.made" ]; then
  python3 "$root/bench/texts.py" lines "$t/lines20.txt" 20
  { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$t/lines20.txt"; } >"$t/lines20.u16le"
  iconv -f UTF-8 -t CP932 "$t/lines20.txt" >"$t/lines20.cp932"
  iconv -f UTF-8 -t EUC-JP "$t/lines20.txt" >"$t/lines20.eucjp"
  head -c 20000 "$t/lines20.cp932" | sed '$d' >"$t/small.cp932"
  head -c 600000 "$t/lines20.eucjp" | sed '$d' >"$t/medium.eucjp"
  python3 "$root/bench/texts.py" files "$t/many" 12
  for f in "$t"/many/*; do mv "$f" "$t/many-$(basename "$f")"; done
  rmdir "$t/many"
  python3 "$root/bench/texts.py" repeat "$t/empty5.txt" 5 '\r\n'
  python3 "$root/bench/texts.py" repeat "$t/crs5.txt" 5 '\r'
  python3 "$root/bench/texts.py" spaces "$t/spaces.txt" 4
  for f in "$root"/fuzz/corpus/*/*; do
    name=$(basename "$(dirname "$f")")-$(basename "$f")
    cp "$f" "$t/fuzz-$name"
    tail -c +3 "$f" >"$t/fuzz-$name.body"   # without the targets' two selector bytes
  done
  touch "$t/.made"
fi

ops=("delete" "collapse" "shrink" "double" "grow" "empty-whitespace" "limit --max 0" "limit --max 1" "limit --max 3")
differences=0
runs=0

# run TOOL LABEL MODE OP FILE: the result's bytes in $work/out/LABEL.*
run() {
  local tool=$1 label=$2 mode=$3 op=$4 file=$5 o=$work/out/$2
  case $mode in
    file) $tool $op "$file" >"$o.out" 2>"$o.err" ;;
    pipe) cat "$file" | $tool $op >"$o.out" 2>"$o.err" ;;
    stdin) $tool $op <"$file" >"$o.out" 2>"$o.err" ;;
    check) $tool $op --check "$file" >"$o.out" 2>"$o.err" ;;
    inplace)
      cp "$file" "$work/inplace.txt"
      $tool $op -i "$work/inplace.txt" >"$o.out" 2>"$o.err"
      echo "rc $?" >"$o.rc"
      cat "$work/inplace.txt" >>"$o.out"
      return ;;
    lines) $tool $op --lines 3:40 "$file" >"$o.out" 2>"$o.err" ;;
    linespipe) cat "$file" | $tool $op --lines 3:40 >"$o.out" 2>"$o.err" ;;
  esac
  echo "rc $?" >"$o.rc"
}

for file in "$t"/*; do
  [ -f "$file" ] || continue
  for op in "${ops[@]}"; do
    for mode in file pipe stdin check inplace lines linespipe; do
      run "$old" old "$mode" "$op" "$file"
      run "$new" new "$mode" "$op" "$file"
      runs=$((runs + 1))
      for part in out err rc; do
        if ! cmp -s "$work/out/old.$part" "$work/out/new.$part"; then
          differences=$((differences + 1))
          echo "DIFF $(basename "$file") | $op | $mode | $part: old $(head -c 300 "$work/out/old.err" | tr '\n' ' ') $(cat "$work/out/old.rc"); new $(head -c 300 "$work/out/new.err" | tr '\n' ' ') $(cat "$work/out/new.rc")"
          break
        fi
      done
    done
  done
done
echo "$runs runs, $differences differences"
[ "$differences" = 0 ]
