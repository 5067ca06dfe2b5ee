#!/usr/bin/env bash
# Static checks of the built gapwright.exe with objdump: an x86_64 console
# program, importing only DLLs that Windows ships (the C++ runtime, the
# thread library, uchardet and simdjson are linked in), and exporting what
# the uchardet and simdjson lookups find by name (a miss would leave
# simdjson's check unused without a word).
#   check-exe.sh EXE OBJDUMP DEF      (DEF: cli/encoding/LinkedLibraries.def)
set -euo pipefail
exe=$1 objdump=$2 def=$3
export LC_ALL=C  # objdump speaks the locale's language; the checks read English
failures=0
fail() { echo "check-exe: $exe: $*" >&2; failures=$((failures + 1)); }

headers=$("$objdump" -p "$exe")
grep -q 'file format pei-x86-64$' <<<"$headers" || fail "not a pei-x86-64 file"
grep -q '^[[:space:]]DLL$' <<<"$headers" && fail "marked as a DLL"
grep -Eq '^Subsystem[[:space:]]+0+3[[:space:]]+\(Windows CUI\)' <<<"$headers" || fail "not a console program"

# Windows' own DLLs; the runtimes of the compiler (libstdc++-6, libgcc_s,
# libwinpthread-1) are not among them.
system_dlls='^(kernel32|msvcrt|ntdll|advapi32|bcrypt|user32|shell32|ole32)\.dll$'
imports=$(awk '/DLL Name:/ { print $3 }' <<<"$headers")
[ -n "$imports" ] || fail "no imports found"
for name in $imports; do
  grep -Eqi "$system_dlls" <<<"$name" || fail "imports $name, which Windows does not ship"
done

# Every name the .def file exports (left of any "="), in the export table.
exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
               on && /^[[:space:]]*\[/ { print $NF; next }
               on && NF == 0 { on = 0 }' <<<"$headers")
wanted=$(sed -n 's/^  \([^ ;=][^ =]*\).*/\1/p' "$def")
[ -n "$wanted" ] || fail "no exports listed in $def"
for name in $wanted; do
  grep -qx -- "$name" <<<"$exports" || fail "does not export $name ($def)"
done

if ((failures)); then
  echo "check-exe: $exe: $failures check(s) failed" >&2
  exit 1
fi
echo "check-exe: $exe: x86_64 console program importing $(echo $imports), exporting $(echo $wanted)"
