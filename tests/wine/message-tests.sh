#!/usr/bin/env bash
# The Linux tool's own tests (cli_tool_tests, built natively) run against
# gapwright.exe under Wine: every message and result they check must come
# out the same, except for the tests below, each left out for what Windows
# or Wine must change, or for a way of testing that only Linux has.
#   message-tests.sh EXE TOOL_TESTS [WINE]
# The caller sets WINEPREFIX and a Japanese locale.
set -euo pipefail
exe=$(realpath "$1")
tool_tests=$(realpath "$2")
wine=${3:-wine}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The tests run a program by name: this one runs the exe.
printf '#!/bin/sh\nexec %q %q "$@"\n' "$wine" "$exe" >"$work/gapwright"
chmod +x "$work/gapwright"

left_out=(
  # Encodings only glibc's iconv knows (EUC-JP-MS, IBM943): unknown on Windows.
  ToolBadInput.NamesFileAndOffsetExitsTwoAndLeavesTheFile
  NotWhatItSeems.RefusedWithTheEncodingToGive
  # Unix permission bits, extended attributes and POSIX ACLs: Windows keeps
  # attributes, its ACL and streams instead (tests/wine/windows-tool.py,
  # cli_support_tests).
  ToolFiles.InPlaceRewritesChangedFilesOnlyAndKeepsPermissions
  ToolSafety.InPlaceKeepsExtendedAttributesAndAclsAndDropsSetId
  # Names holding a newline or a tab: Windows names cannot.
  ToolFiles.CheckListsTheFilesThatWouldChangeAndWritesNothing
  # FIFOs, sockets and devices in a folder, /proc and /sys: none on Windows.
  ToolSafety.InPlaceRefusesWhatIsNotARegularFile
  ToolSafety.KernelFilesReadAsTheyComeOut
  # SIGPIPE ends the Linux tool; on Windows the write fails and the run
  # ends quietly with exit 2.
  ToolSafety.ClosedStandardOutputEndsTheRunQuietly
  # SIGTERM and SIGHUP: Wine ends the process without a console event
  # (Ctrl+C is checked by windows-tool.py).
  ToolSafety.SignalDuringInPlaceRemovesTheTemporaryFile
  ToolInPlaceBatch.SignalDuringABatchRemovesAllItsTemporaryFiles
  # Ways of testing that Wine cannot take: dropping root's rights (Wine
  # runs only as its prefix's owner), RLIMIT_FSIZE and RLIMIT_AS (they end
  # or starve Wine itself), LD_PRELOAD counters and fault injection (they
  # count Wine's own calls).
  ToolFiles.InPlaceInAReadOnlyFolderLeavesTheOriginalIntact
  ToolSafety.InPlaceRefusesFilesTheUserMayNotWriteAndSharedLinks
  ToolInPlaceBatch.EachFileEndsAsFileByFile
  ToolFiles.FailedInPlaceWriteLeavesTheOriginalIntact
  ToolFiles.InPlaceOnATidyFileReadsItAsACheckDoes
  ToolFiles.ALongBlankLineStartIsReadThreeTimesAtMost
  ToolInPlaceBatch.AFailureAtTheEndOfABatchCostsOnlyItsFile
  ToolInPlaceDurability.*
  ToolBounds.*
  Utf8Check.*
)
filter="-$(IFS=:; echo "${left_out[*]}")"
# One Wine server for every run, holding none of their output open.
# The first run also starts Wine's services, which keep its streams.
wineserver -p 30 </dev/null >/dev/null 2>&1 || true  # 2 when one runs already
"$wine" "$exe" --version </dev/null >/dev/null 2>&1
# Four shards side by side: each test waits mostly for Wine to start.
shards=4
for k in $(seq 0 $((shards - 1))); do
  GAPWRIGHT_TOOL_UNDER_TEST="$work/gapwright" WINEDEBUG=-all GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$k \
    "$tool_tests" --gtest_filter="$filter" --gtest_brief=1 >"$work/shard$k.log" 2>&1 &
done
status=0
for k in $(seq 0 $((shards - 1))); do
  wait -n || status=1
done
if ((status)); then
  # Under load Wine now and then ends a start with exit 1 before the
  # program runs (about once in 4,000 starts here), which fails whichever
  # test made it: the failed tests run once more, alone, and are named.
  failed=$(sed -n 's/^\[  FAILED  \] \([^ ,]*\.[^ ,]*\).*/\1/p' "$work"/shard*.log | sort -u | paste -sd: -)
  if [ -z "$failed" ] ||
    ! GAPWRIGHT_TOOL_UNDER_TEST="$work/gapwright" WINEDEBUG=-all "$tool_tests" --gtest_filter="$failed" \
      --gtest_brief=1 >"$work/again.log" 2>&1; then
    cat "$work"/shard*.log >&2
    [ ! -f "$work/again.log" ] || cat "$work/again.log" >&2
    echo "message-tests: the Linux tool's tests fail against $exe (above)" >&2
    exit 1
  fi
  cat "$work"/shard*.log >&2
  echo "message-tests: failed once, passed when run again: $failed (the failures above)" >&2
fi
logs=("$work"/shard*.log)
[ ! -f "$work/again.log" ] || logs+=("$work/again.log")
passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "${logs[@]}" | awk '{ n += $1 } END { print n + 0 }')
echo "message-tests: $passed of the Linux tool's tests pass against $exe; ${#left_out[@]} left out (see this script)"
