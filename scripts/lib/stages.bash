# Stage times for scripts/test and scripts/test-windows: each stage's time as
# it ends, and at the end a table of every stage and the total. A script run
# within another's stage adds its stages to the caller's table, under that
# stage. Sourced; sets an EXIT trap.
#   stage NAME                  ends the running stage and starts NAME
#   stage_background NAME LOG PROGRAM [ARGS...]
#                               runs PROGRAM (a program, not a shell function)
#                               as the stage NAME beside the others, its
#                               output in LOG
#   stage_wait NAME             waits for that stage, then shows its output;
#                               its failure stops the script
#   stages_done                 ends the running stage; the first script
#                               prints the table
# A failure stops the script (set -e): it first waits for the stages beside
# it, and the table still comes, the failed stages marked.

# One line per stage as it ends: its path (the start times, in microseconds,
# of the stages it runs within, then its own), tenths of a second, ok or
# failed, name. Sorted by path, a stage comes first, then the ones within it.
if [ -z "${GAPWRIGHT_STAGE_TIMES:-}" ]; then
  GAPWRIGHT_STAGE_TIMES=$(mktemp "${TMPDIR:-/tmp}/stage-times.XXXXXX")
  GAPWRIGHT_STAGE_PATH=
  stages_first=1
else
  stages_first=
fi
export GAPWRIGHT_STAGE_TIMES
stages_within=${GAPWRIGHT_STAGE_PATH:-}
stages_began=$EPOCHREALTIME
stage_name=
stage_began=
declare -A stage_pids stage_logs

stage_seconds() { printf '%d.%d s' $(($1 / 10)) $(($1 % 10)); }

# stage_record BEGAN STATUS NAME: the stage's line in the table, and its time.
stage_record() {
  local began=${1/./} status=$2 name=$3 tenths
  tenths=$(((${EPOCHREALTIME/./} - began) / 100000))
  printf '%s/%s\t%s\t%s\t%s\n' "$stages_within" "$began" "$tenths" "$status" "$name" \
    >>"$GAPWRIGHT_STAGE_TIMES"
  if [ "$status" = ok ]; then
    printf '=== %s: %s\n' "$name" "$(stage_seconds "$tenths")"
  else
    printf '=== %s: FAILED after %s\n' "$name" "$(stage_seconds "$tenths")" >&2
  fi
}

stage_end() {
  [ -n "$stage_name" ] || return 0
  stage_record "$stage_began" "$1" "$stage_name"
  stage_name=
}

stage() {
  stage_end ok
  stage_name=$1
  stage_began=$EPOCHREALTIME
  export GAPWRIGHT_STAGE_PATH=$stages_within/${stage_began/./}  # for scripts run within
  printf '\n=== %s\n' "$stage_name"
}

stage_background() {
  local name=$1 log=$2 began=$EPOCHREALTIME
  shift 2
  (
    trap - EXIT
    export GAPWRIGHT_STAGE_PATH=$stages_within/${began/./}
    status=ok
    "$@" >"$log" 2>&1 || status=failed
    stage_record "$began" "$status" "$name (beside the others)" >/dev/null 2>&1
    [ "$status" = ok ]
  ) &
  stage_pids[$name]=$!
  stage_logs[$name]=$log
  printf '\n=== %s: started beside the others (its output: %s)\n' "$name" "$log"
}

stage_wait() {
  local name=$1 status=0
  stage "waiting for: $name"
  wait "${stage_pids[$name]}" || status=$?
  unset "stage_pids[$name]"
  cat "${stage_logs[$name]}"
  if ((status)); then
    echo "=== $name failed (its output above)" >&2
    return "$status"
  fi
}

stages_table() {
  local total
  total=$(((${EPOCHREALTIME/./} - ${stages_began/./}) / 100000))
  printf '\n=== stage times\n'
  LC_ALL=C sort -t $'\t' -k1,1 "$GAPWRIGHT_STAGE_TIMES" |
    awk -F'\t' -v total="$total" '
      function seconds(t) { return sprintf("%d.%d s", int(t / 10), t % 10) }
      {
        n++
        depth = gsub("/", "/", $1)
        name[n] = sprintf("%*s%s%s", 2 * depth, "", $4, $3 == "ok" ? "" : " (FAILED)")
        time[n] = seconds($2)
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

# On the way out after a failure: the running stage is marked, the stages
# beside it end on their own (Ctrl-C stops them), and the first script prints
# what ran.
stages_exit() {
  local status=$? name
  if ((status)); then
    stage_end failed
    for name in "${!stage_pids[@]}"; do
      echo "=== waiting for $name, beside the others, to end (its output: ${stage_logs[$name]})" >&2
      wait "${stage_pids[$name]}" || true
    done
    if [ -n "$stages_first" ]; then
      [ ! -s "$GAPWRIGHT_STAGE_TIMES" ] || stages_table >&2
      rm -f "$GAPWRIGHT_STAGE_TIMES"
    fi
  fi
  return "$status"
}
trap stages_exit EXIT
