#!/usr/bin/env bash
# A stream decides its encoding at its first byte above 0x7F, however far
# in: a 100 MB text of ASCII whose last line is Japanese, in cp932 and in
# EUC-JP, through a pipe gives the bytes of the same file given by name
# (before, a pipe took UTF-8 after 64 KiB of ASCII and stopped there). Prints
# each run's exit codes, sizes and times, and whether the bytes agree;
# exits 1 on any difference.
#   bench/late_encoding_pipe.sh TOOL [MB]
set -euo pipefail
tool=$(readlink -f "$1")
mb=${2:-100}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/late_encoding.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/texts.py" repeat "$work/ascii.txt" "$mb" 'plain words\r\n\r\n\r\n \t\r\nmore words\r\n'
status=0
for encoding in CP932 EUC-JP; do
  f=$work/text.$encoding
  { cat "$work/ascii.txt"; printf '日本語の最後の行です。\u3000全角空白\r\n\u3000\u3000\r\n最後' | iconv -f UTF-8 -t "$encoding"; } >"$f"
  for op in collapse empty-whitespace; do
    r1=0 r2=0
    s1=$EPOCHREALTIME; "$tool" "$op" "$f" >"$work/named" || r1=$?; s2=$EPOCHREALTIME
    cat "$f" | "$tool" "$op" >"$work/piped" || r2=$?; s3=$EPOCHREALTIME
    ((r1 == 0 && r2 == 0)) || status=1
    same=same; cmp -s "$work/named" "$work/piped" || { same=DIFFERENT; status=1; }
    printf '%-7s %-17s named: exit %d, %d bytes, %.2f s; piped: exit %d, %d bytes, %.2f s; %s\n' \
      "$encoding" "$op" "$r1" "$(stat -c %s "$work/named")" "$(echo "$s2 - $s1" | bc -l)" \
      "$r2" "$(stat -c %s "$work/piped")" "$(echo "$s3 - $s2" | bc -l)" "$same"
  done
done
exit $status
