#!/usr/bin/env bash
# scripts/test stops before its first stage when a script that a stage runs
# is missing or not executable, and names it: no stage is left out.
#   tests/scripts/missing-stage.sh SOURCE_DIR      (ctest: test_command_missing_stage)
# Each case breaks a scratch copy of the scripts; none of them starts a stage.
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# How the copy is broken | the line that must name it.
cases=(
  "rm scripts/fuzz|test: scripts/fuzz is missing"
  "chmod -x scripts/test-windows|test: scripts/test-windows is not executable"
  "chmod -x scripts/package|test: scripts/package is not executable"
  "rm tests/wine/try-plugin.sh|test: tests/wine/try-plugin.sh is missing"
  "rm tests/package/check-package.py|test: tests/package/check-package.py is missing"
)
for c in "${cases[@]}"; do
  breaking=${c%%|*} want=${c#*|}
  copy=$work/copy
  rm -rf "$copy"
  mkdir -p "$copy/tests"
  cp -a "$src/scripts" "$copy/"
  cp -a "$src/tests/wine" "$src/tests/package" "$copy/tests/"
  (cd "$copy" && $breaking)
  status=0
  "$copy/scripts/test" >"$work/out" 2>&1 </dev/null || status=$?
  if ((status == 0)); then
    echo "missing-stage: $breaking: scripts/test passed" >&2
    failures=$((failures + 1))
  fi
  if ! grep -qxF "$want" "$work/out"; then
    echo "missing-stage: $breaking: no line \"$want\" in:" >&2
    sed 's/^/  /' "$work/out" >&2
    failures=$((failures + 1))
  fi
  if grep -q '^=== ' "$work/out"; then
    echo "missing-stage: $breaking: a stage started" >&2
    failures=$((failures + 1))
  fi
done

if ((failures)); then
  exit 1
fi
echo "missing-stage: ${#cases[@]} broken copies, each stopped before the first stage, naming its script"
