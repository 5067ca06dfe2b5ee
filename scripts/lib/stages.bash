# Stage times for scripts/test and scripts/test-windows: each stage's time as
# it ends, and at the end a table of every stage and the total. A script run
# from another's stage adds its stages to the caller's table, indented.
# Sourced; sets an EXIT trap.
#   stage NAME                  ends the running stage and starts NAME
#   stage_background NAME LOG COMMAND...
#                               runs COMMAND as the stage NAME beside the
#                               others, its output in LOG
#   stage_wait NAME             waits for that stage; its output is shown,
#                               and its failure stops the script
#   stages_done                 ends the running stage; the first script
#                               prints the table
# A stage that fails stops the script (set -e): the table still comes, with
# that stage marked.

# One line per stage as it ends: start time, depth, tenths of a second,
# status, name; sorted by start, a stage comes before the stages inside it.
if [ -z "${GAPWRIGHT_STAGE_TIMES:-}" ]; then
  GAPWRIGHT_STAGE_TIMES=$(mktemp "${TMPDIR:-/tmp}/stage-times.XXXXXX")
  GAPWRIGHT_STAGE_DEPTH=0
  stages_first=1
else
  GAPWRIGHT_STAGE_DEPTH=$((GAPWRIGHT_STAGE_DEPTH + 1))
  stages_first=
fi
export GAPWRIGHT_STAGE_TIMES GAPWRIGHT_STAGE_DEPTH
stages_began=$EPOCHREALTIME
stage_name=
stage_began=

stage_now() { echo "${EPOCHREALTIME/./}"; }  # microseconds

# stage_record BEGAN STATUS NAME: the stage's line in the table, and its time.
stage_record() {
  local began=$1 status=$2 name=$3 tenths
  tenths=$((($(stage_now) - ${began/./}) / 100000))
  printf '%s\t%s\t%s\t%s\t%s\n' "${began/./}" "$GAPWRIGHT_STAGE_DEPTH" "$tenths" "$status" "$name" \
    >>"$GAPWRIGHT_STAGE_TIMES"
  if [ "$status" = ok ]; then
    printf '=== %s: %s\n' "$name" "$(stage_seconds "$tenths")"
  else
    printf '=== %s: FAILED after %s\n' "$name" "$(stage_seconds "$tenths")" >&2
  fi
}

stage_seconds() { printf '%d.%d s' $(($1 / 10)) $(($1 % 10)); }

stage_end() {
  [ -n "$stage_name" ] || return 0
  stage_record "$stage_began" "$1" "$stage_name"
  stage_name=
}

stage() {
  stage_end ok
  stage_name=$1
  stage_began=$EPOCHREALTIME
  printf '\n=== %s\n' "$stage_name"
}

declare -A stage_pids stage_logs
stage_background() {
  local name=$1 log=$2
  shift 2
  (
    trap - EXIT
    began=$EPOCHREALTIME
    status=ok
    "$@" >"$log" 2>&1 || status=failed
    # Unless the script stopped and printed its table meanwhile.
    [ ! -f "$GAPWRIGHT_STAGE_TIMES" ] ||
      stage_record "$began" "$status" "$name (beside the others)" >/dev/null 2>&1
    [ "$status" = ok ]
  ) &
  stage_pids[$name]=$!
  stage_logs[$name]=$log
  printf '\n=== %s: started beside the others (output in %s)\n' "$name" "$log"
}

stage_wait() {
  local name=$1 status=0
  stage "waiting for: $name"
  wait "${stage_pids[$name]}" || status=$?
  cat "${stage_logs[$name]}"
  if ((status)); then
    echo "=== $name failed (its output above)" >&2
    return "$status"
  fi
}

stages_table() {
  local total
  total=$((($(stage_now) - ${stages_began/./}) / 100000))
  printf '\n=== stage times\n'
  sort -n -k1,1 "$GAPWRIGHT_STAGE_TIMES" |
    awk -F'\t' -v total="$total" '
      function seconds(t) { return sprintf("%d.%d s", int(t / 10), t % 10) }
      {
        n++
        name[n] = sprintf("%*s%s%s", 2 + 2 * $2, "", $5, $4 == "ok" ? "" : " (FAILED)")
        time[n] = seconds($3)
        if (length(name[n]) > width) width = length(name[n])
      }
      END {
        for (i = 1; i <= n; i++) printf "%-*s %9s\n", width, name[i], time[i]
        printf "%-*s %9s (%d min %d s)\n", width, "  total", seconds(total), int(total / 600), int(total / 10) % 60
      }'
}

stages_done() {
  stage_end ok
  if [ -n "$stages_first" ]; then
    stages_table
    rm -f "$GAPWRIGHT_STAGE_TIMES"
  fi
}

# On the way out after a failure: the running stage is marked, and the first
# script prints what ran. A stage beside the others goes on to its end.
stages_exit() {
  local status=$? name
  if ((status)); then
    stage_end failed
    for name in "${!stage_pids[@]}"; do
      kill -0 "${stage_pids[$name]}" 2>/dev/null &&
        echo "=== $name goes on to its end (output in ${stage_logs[$name]})" >&2
    done
    if [ -n "$stages_first" ]; then
      [ ! -s "$GAPWRIGHT_STAGE_TIMES" ] || stages_table >&2
      rm -f "$GAPWRIGHT_STAGE_TIMES"
    fi
  fi
  return "$status"
}
trap stages_exit EXIT
