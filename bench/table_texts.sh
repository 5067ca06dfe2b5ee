# The texts of the table of goals, sourced by cli_vs_peers.sh and
# builds_compared.sh: table_texts DIR TOOL writes them into DIR (TOOL
# makes the tidy text, the collapse of the 50 MB).
table_texts() {
  local t=$1 tool=$2 root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  python3 "$root/bench/texts.py" lines "$t/crlf50.txt" 50
  tr -d '\r' <"$t/crlf50.txt" >"$t/f50.txt"
  { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$t/f50.txt"; } >"$t/f50.u16le"
  iconv -f UTF-8 -t CP932 "$t/f50.txt" >"$t/f50.cp932"
  head -c 20000 "$t/f50.cp932" | sed '$d' >"$t/small.cp932"
  python3 "$root/bench/texts.py" files "$t/many"
  python3 "$root/bench/texts.py" repeat "$t/empty20.txt" 20 '\r\n'
  python3 "$root/bench/texts.py" repeat "$t/crs20.txt" 20 '\r'
  python3 "$root/bench/texts.py" spaces "$t/spaces.txt" 256
  "$tool" collapse "$t/f50.txt" >"$t/tidy50.txt"
}
