#!/usr/bin/env bash
# scripts/try-plugin against the command-line tool: the plug-in's own command
# under Wine must give the very bytes the tool gives, in the file's encoding,
# and a file it cannot read exactly is refused without a run.
#   tests/wine/try-plugin.sh        (from scripts/test-windows)
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "try-plugin test: $*" >&2; failures=$((failures + 1)); }

# The README's pair of commands, exactly.
scripts/gapwright collapse examples/morning-walk.txt >"$work/tool"
scripts/try-plugin examples/morning-walk.txt collapse >"$work/plugin"
cmp -s "$work/tool" "$work/plugin" ||
  fail "try-plugin examples/morning-walk.txt collapse differs from scripts/gapwright collapse"
picture=build/try-plugin/menu.png
[ "$picture" -nt "$work/tool" ] || fail "no new picture of the menu at $picture"

# UTF-16 goes through as units and comes back with its mark and byte order.
{ printf '\xfe\xff'; iconv -f UTF-8 -t UTF-16BE examples/morning-walk.txt; } >"$work/utf16be.txt"
scripts/gapwright grow "$work/utf16be.txt" >"$work/tool"
scripts/try-plugin "$work/utf16be.txt" 5 >"$work/plugin" 2>/dev/null
cmp -s "$work/tool" "$work/plugin" || fail "UTF-16BE, grow: differs from scripts/gapwright grow"

# Without an operation the menu is dismissed: the text, mark included, is kept.
{ printf '\xef\xbb\xbf'; cat examples/morning-walk.txt; } >"$work/bom.txt"
scripts/try-plugin "$work/bom.txt" >"$work/plugin" 2>/dev/null
cmp -s "$work/bom.txt" "$work/plugin" || fail "dismissing the menu changed a UTF-8 text with a BOM"

# cp932 bytes are not UTF-8: refused before any build or run.
iconv -f UTF-8 -t CP932 examples/morning-walk.txt >"$work/cp932.txt"
status=0
scripts/try-plugin "$work/cp932.txt" collapse >"$work/plugin" 2>"$work/message" || status=$?
[ "$status" = 2 ] && [ ! -s "$work/plugin" ] && grep -q 'neither UTF-8' "$work/message" ||
  fail "a cp932 file: exit $status, $(wc -c <"$work/plugin") bytes out, $(cat "$work/message")"

if ((failures)); then
  echo "try-plugin test: $failures check(s) failed" >&2
  exit 1
fi
echo "try-plugin test: collapse equals scripts/gapwright collapse on examples/morning-walk.txt;" \
  "UTF-16BE and UTF-8 with BOM come back in their encoding; cp932 refused"
