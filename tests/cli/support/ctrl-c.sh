#!/usr/bin/env bash
# Ctrl+C under Wine: Wine hands a SIGINT to the process's console control
# handlers as CTRL_C_EVENT (it cannot send GenerateConsoleCtrlEvent between
# processes). The test program, as the child of the RemoveOnSignal test,
# registers removed.tmp and forgets kept.tmp; after the SIGINT the first is
# gone, the second stays, and the process ended.
#   ctrl-c.sh WINE TEST_PROGRAM
set -euo pipefail
wine=$1
program=$(realpath "$2")
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
GAPWRIGHT_REMOVE_ON_SIGNAL_CHILD=. "$wine" "$program" >out 2>&1 &
child=$!
for _ in $(seq 600); do
  grep -q ready out && break
  kill -0 "$child" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q ready out; then
  echo "ctrl-c.sh: the child never got ready:" >&2
  cat out >&2
  kill "$child" 2>/dev/null || true
  exit 1
fi
kill -INT "$child"
wait "$child" || true
status=0
if [ -e removed.tmp ]; then echo "ctrl-c.sh: removed.tmp outlived Ctrl+C" >&2; status=1; fi
if [ ! -e kept.tmp ]; then echo "ctrl-c.sh: kept.tmp, no longer registered, was removed" >&2; status=1; fi
if grep -q timeout out; then echo "ctrl-c.sh: Ctrl+C did not end the process" >&2; status=1; fi
[ $status = 0 ] && echo "ctrl-c.sh: Ctrl+C removed the registered file, kept the other and ended the process"
exit $status
