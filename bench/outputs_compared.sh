#!/usr/bin/env bash
# Holds two builds of the tool to the same output, byte for byte: standard
# output, exit status, messages and files rewritten with -i, on the texts of
# bench/texts.py (in UTF-8, UTF-16LE and BE with their marks, cp932 and
# EUC-JP) and on the fuzz corpora, for every operation and every way in:
# a file, a pipe, -i, --check and --lines. NEW runs at every vector width
# (GAPWRIGHT_VECTOR_WIDTH), OLD at its own.
#   bench/outputs_compared.sh OLD NEW [WORKDIR]
# Prints each difference and a count; exits 1 when any was found.
set -uo pipefail
old=$1
new=$2
work=${3:-$(mktemp -d)}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work/texts"
cd "$work" || exit 2

texts=texts
python3 "$here/texts.py" lines "$texts/lines20.txt" 20       # threaded from its size on
python3 "$here/texts.py" lines "$texts/lines3.txt" 3
python3 "$here/texts.py" short "$texts/short.txt" 300000
python3 "$here/texts.py" million "$texts/million.txt" "$texts/oneline.txt" 2
python3 "$here/texts.py" repeat "$texts/crs.txt" 1 '\r\r \r\n\t\rx\r'
python3 "$here/texts.py" repeat "$texts/lfs.txt" 1 '\n\n\n  \nword\n'
python3 "$here/texts.py" spaces "$texts/spaces.txt" 3
# Runs of blank lines of a block (64 units) and more, of every terminator.
blank_runs='x\r\n'"$(printf '\\r\\n%.0s' {1..50})"'y\n'"$(printf '\\n%.0s' {1..90})"
blank_runs+="$(printf ' \\t\\r\\n%.0s' {1..30})$(printf '\\r%.0s' {1..70})"'z\r\n'
python3 "$here/texts.py" repeat "$texts/runs.txt" 1 "$blank_runs"
printf 'a\r\n\r\n' >"$texts/tiny.txt"
: >"$texts/empty.txt"
# The small texts in the other encodings.
for f in lines3 short million crs lfs runs; do
  { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$texts/$f.txt"; } >"$texts/$f.utf16le"
  { printf '\xfe\xff'; iconv -f UTF-8 -t UTF-16BE "$texts/$f.txt"; } >"$texts/$f.utf16be"
  iconv -f UTF-8 -t CP932 "$texts/$f.txt" >"$texts/$f.cp932" 2>/dev/null || rm -f "$texts/$f.cp932"
  iconv -f UTF-8 -t EUC-JP "$texts/$f.txt" >"$texts/$f.eucjp" 2>/dev/null || rm -f "$texts/$f.eucjp"
done
inputs=("$texts"/*)
for f in "$here"/../fuzz/corpus/*/*; do inputs+=("$f"); done

operations=("delete" "collapse" "shrink" "double" "grow" "empty-whitespace" "limit --max 0" "limit --max 2")
modes=(file pipe in-place check lines)
widths=(scalar sse2 avx2)
differences=0
runs=0

# Runs the tool (binary $1, width $2) on input $3 in mode $4 with the
# operation's words after; prints what came of it to the file $5.
run() {
  local tool=$1 width=$2 input=$3 mode=$4 out=$5
  shift 5
  local env=()
  [ -n "$width" ] && env=(GAPWRIGHT_VECTOR_WIDTH="$width")
  case $mode in
    file) env "${env[@]}" "$tool" "$@" "$input" >"$out.stdout" 2>"$out.stderr" ;;
    pipe) cat "$input" | env "${env[@]}" "$tool" "$@" >"$out.stdout" 2>"$out.stderr" ;;
    check) env "${env[@]}" "$tool" "$@" --check "$input" >"$out.stdout" 2>"$out.stderr" ;;
    lines) env "${env[@]}" "$tool" "$@" --lines 3:5000 "$input" >"$out.stdout" 2>"$out.stderr" ;;
    in-place)
      cp "$input" "$work/edited"
      (cd "$work" && env "${env[@]}" "$tool" "$@" -i edited >"$out.stdout" 2>"$out.stderr")
      echo "exit $?" >>"$out.stderr"
      cp "$work/edited" "$out.file"
      return ;;
  esac
  echo "exit $?" >>"$out.stderr"
}

for input in "${inputs[@]}"; do
  for operation in "${operations[@]}"; do
    read -r -a words <<<"$operation"
    for mode in "${modes[@]}"; do
      run "$old" "" "$input" "$mode" "$work/old" "${words[@]}"
      for width in "${widths[@]}"; do
        run "$new" "$width" "$input" "$mode" "$work/new" "${words[@]}"
        runs=$((runs + 1))
        for part in stdout stderr file; do
          [ -e "$work/old.$part" ] || continue
          if ! cmp -s "$work/old.$part" "$work/new.$part"; then
            echo "differs: $input, $operation, $mode, $width ($part)"
            differences=$((differences + 1))
          fi
        done
      done
      rm -f "$work"/old.* "$work"/new.*
    done
  done
done
echo "$runs runs of NEW against OLD, $differences differences"
[ "$differences" -eq 0 ]
