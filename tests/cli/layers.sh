#!/usr/bin/env bash
# The tool's layers include only downward: each folder of cli/ may include
# the folders listed after it here, and none the plug-in's own headers;
# edit/ and lines/ may use the engine's header-only templates. app/ reaches
# the edits and encodings only through input/, which plans each input.
# Prints every include that breaks the order.
#   tests/cli/layers.sh CLI_FOLDER
set -euo pipefail
cli=$1
declare -A allowed=(
  [app]="app input support"
  [input]="input lines edit encoding scan support"
  [lines]="lines edit encoding scan support"
  [edit]="edit encoding scan support"
  [encoding]="encoding scan support"
  [scan]="scan"
  [support]="support"
)
engine="BlankLineEngine.h BlankRun.h LineSplit.h StringUnitLight.h"
status=0
for layer in "${!allowed[@]}"; do
  for file in "$cli/$layer"/*.h "$cli/$layer"/*.cpp; do
    [ -e "$file" ] || continue
    while IFS= read -r include; do
      case $include in
        */*)
          folder=${include%%/*}
          [[ " ${allowed[$layer]} " == *" $folder "* ]] && continue ;;
        *)
          [[ " $engine " == *" $include "* ]] && [[ " edit lines " == *" $layer "* ]] && continue ;;
      esac
      echo "$file includes \"$include\": not below $layer/" >&2
      status=1
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
  done
done
exit $status
