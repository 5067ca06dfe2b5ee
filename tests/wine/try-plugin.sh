#!/usr/bin/env bash
# scripts/try-plugin against the command-line tool: the plug-in's own command
# under Wine must give the very bytes the tool gives, in the file's encoding,
# for each of the six operations; a file the tool refuses gets the tool's
# own message, and a text the editor cannot hold is refused without a run.
# The X server and Wine's server stay up from call to call, and --stop
# leaves nothing of them running.
#   tests/wine/try-plugin.sh        (from scripts/test-windows)
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d)
session=build/win64/menushot-session
# Should this script die before its --stop, the session ends a minute later.
export GAPWRIGHT_SESSION_IDLE=60
trap 'scripts/try-plugin --stop || true; rm -rf "$work"' EXIT
failures=0
fail() { echo "try-plugin test: $*" >&2; failures=$((failures + 1)); }

# The cp932 text: CR LF lines, lines of U+3000 alone and with spaces and
# tabs, lone CRs, half-width katakana and trail bytes 0x5C. The same text in
# EUC-JP and in UTF-16LE with a mark.
memo=tests/wine/texts/memo-cp932.txt
iconv -f CP932 -t EUC-JP "$memo" >"$work/memo-euc-jp.txt"
{ printf '\xff\xfe'; iconv -f CP932 -t UTF-16LE "$memo"; } >"$work/memo-utf16le.txt"
operations=(delete collapse shrink double grow empty-whitespace)

for op in "${operations[@]}"; do
  scripts/gapwright "$op" "$memo" | cmp -s - "$memo" && fail "$memo: $op changes nothing; the text shows no fault of it"
done

# Every operation on each text, byte for byte; the README's pair of commands
# (examples/morning-walk.txt, collapse) among them.
touch "$work/start"
session_pid=
for file in examples/morning-walk.txt "$memo" "$work/memo-euc-jp.txt" "$work/memo-utf16le.txt"; do
  for op in "${operations[@]}"; do
    scripts/gapwright "$op" "$file" >"$work/tool"
    if ! scripts/try-plugin "$file" "$op" >"$work/plugin" 2>"$work/note"; then
      fail "$file, $op: $(cat "$work/note")"
    elif ! cmp -s "$work/tool" "$work/plugin"; then
      fail "$file, $op: differs from scripts/gapwright $op"
    fi
    session_pid=${session_pid:-$(cat "$session/pid")}
  done
done
picture=build/try-plugin/menu.png
[ "$picture" -nt "$work/start" ] || fail "no new picture of the menu at $picture"

# UTF-16BE comes back in its byte order; --encoding is taken as the tool takes it.
{ printf '\xfe\xff'; iconv -f UTF-8 -t UTF-16BE examples/morning-walk.txt; } >"$work/utf16be.txt"
printf 'caf\xe9\r\n\r\n\r\n\t\r\nfin\n' >"$work/latin1.txt"
while read -r op file options; do
  # shellcheck disable=SC2086  # options are words
  scripts/gapwright "$op" $options "$file" >"$work/tool"
  # shellcheck disable=SC2086
  scripts/try-plugin $options "$file" "$op" >"$work/plugin" 2>"$work/note" || fail "$file, $op: $(cat "$work/note")"
  cmp -s "$work/tool" "$work/plugin" || fail "$file, $op $options: differs from scripts/gapwright"
done <<END
grow $work/utf16be.txt
collapse $work/latin1.txt --encoding ISO-8859-1
END

# Without an operation the menu is dismissed: the text, mark included, is kept.
{ printf '\xef\xbb\xbf'; cat examples/morning-walk.txt; } >"$work/bom.txt"
scripts/try-plugin "$work/bom.txt" >"$work/plugin" 2>/dev/null
cmp -s "$work/bom.txt" "$work/plugin" || fail "dismissing the menu changed a UTF-8 text with a BOM"

# Files the tool refuses: exit 2 with the tool's message, nothing out.
iconv -f UTF-8 -t UTF-16LE examples/morning-walk.txt >"$work/utf16-no-mark.txt"
printf 'a\r\n\x80\xff\r\n' >"$work/no-encoding.txt"
for file in "$work/utf16-no-mark.txt" "$work/no-encoding.txt" "$work/no-such-file.txt"; do
  scripts/gapwright collapse "$file" 2>"$work/tool-message" >/dev/null && fail "the tool took $file"
  status=0
  scripts/try-plugin "$file" collapse >"$work/plugin" 2>"$work/message" || status=$?
  [ "$status" = 2 ] && [ ! -s "$work/plugin" ] && cmp -s "$work/tool-message" "$work/message" ||
    fail "$file: exit $status, $(wc -c <"$work/plugin") bytes out, '$(cat "$work/message")'" \
      "instead of the tool's '$(cat "$work/tool-message")'"
done

# Texts the tool takes and the editor cannot hold: exit 2, nothing out.
printf '\xff\xfea\x00\r\x00\n\x00\x00\x00b\x00' >"$work/nul.txt"
printf 'a\r\n\x87\x90\r\n\r\n\r\nb\r\n' >"$work/nec.txt"  # NEC's U+2252, IBM's is 0x81E0
while read -r file words; do
  status=0
  scripts/try-plugin "$file" collapse >"$work/plugin" 2>"$work/message" || status=$?
  [ "$status" = 2 ] && [ ! -s "$work/plugin" ] && grep -qF "$words" "$work/message" ||
    fail "$file: exit $status, $(wc -c <"$work/plugin") bytes out, '$(cat "$work/message")'"
done <<END
$work/nul.txt U+0000 at byte offset 8
$work/nec.txt character at byte offset 3 comes back from UTF-16 as other bytes
END

# One session served every call, and --stop ends all of it: the helper, the
# X server, the Wine server and Wine's background programs.
[ -n "$session_pid" ] && [ "$(cat "$session/pid" 2>/dev/null)" = "$session_pid" ] ||
  fail "the session did not last from the first call to the last (helper $session_pid)"
scripts/try-plugin --stop
prefix=$PWD/build/win64/menushot-prefix
left=()
for environment in /proc/[0-9]*/environ; do
  grep -qzx "WINEPREFIX=$prefix" "$environment" 2>/dev/null || continue
  pid=${environment#/proc/} pid=${pid%/environ}
  left+=("$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)")
done
((${#left[@]} == 0)) || fail "left running after --stop: ${left[*]}"
kill -0 "$session_pid" 2>/dev/null && fail "the session's helper $session_pid still runs after --stop"

if ((failures)); then
  echo "try-plugin test: $failures check(s) failed" >&2
  exit 1
fi
echo "try-plugin test: the six operations equal scripts/gapwright on examples/morning-walk.txt and" \
  "on a cp932 CR LF text, in cp932, EUC-JP and UTF-16LE; UTF-16BE, --encoding and a dismissed" \
  "menu keep their bytes; refusals are the tool's; the session served every call and --stop ended it"
