#!/usr/bin/env bash
# Static checks of a built plug-in DLL with objdump: machine, export
# directory, imported DLLs and resource directory.
#   check-dll.sh DLL OBJDUMP MACHINE      (MACHINE: i386 or x86-64)
set -euo pipefail
dll=$1 objdump=$2 machine=$3
export LC_ALL=C  # objdump speaks the locale's language; the checks read English
failures=0
fail() { echo "check-dll: $dll: $*" >&2; failures=$((failures + 1)); }

headers=$("$objdump" -p "$dll")
grep -q "file format pei-$machine\$" <<<"$headers" || fail "not a pei-$machine file"
grep -Eq '^Characteristics .*' <<<"$headers" && grep -q '^[[:space:]]DLL$' <<<"$headers" ||
  fail "not marked as a DLL"

# Export directory: its name, ordinal base 1 and exactly the seven names at
# their ordinals, undecorated.
grep -Eq '^Name[[:space:]]+[0-9a-f]+ GapwrightControl\.dll$' <<<"$headers" ||
  fail "export directory does not name GapwrightControl.dll"
grep -q 'Ordinal Base 1$' <<<"$headers" || fail "ordinal base is not 1"
exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
               on && /^[[:space:]]*\[/ { gsub(/[][]/, " "); print $1 + 1, $2; next }
               on && NF == 0 { on = 0 }' <<<"$headers" | sort -n)
expected="1 OnCommand
2 QueryStatus
3 OnEvents
4 GetMenuTextID
5 GetStatusMessageID
6 GetBitmapID
7 PlugInProc"
[ "$exports" = "$expected" ] || fail "exports differ:
$exports"

# i386: every export is stdcall, the callee removing 4 bytes per argument,
# seen in the first return of the code at the export's address.
if [ "$machine" = i386 ]; then
  base=$(awk '/^ImageBase/ { print $2 }' <<<"$headers")
  pops=(4 8 12 0 0 0 16)
  while read -r ordinal rva; do
    start=$((0x$base + 0x$rva))
    ret=$("$objdump" -d --start-address=$start --stop-address=$((start + 512)) "$dll" |
      grep -m1 -E '\sret' || true)
    want=${pops[ordinal - 1]}
    if ((want)); then
      grep -Eq "ret +\\\$0x$(printf '%x' "$want")\$" <<<"$ret" || fail "ordinal $ordinal: not stdcall ($ret)"
    else
      grep -Eq 'ret *$' <<<"$ret" || fail "ordinal $ordinal: not stdcall ($ret)"
    fi
  done < <(sed -n 's/.*+base\[ *\([0-9]*\)\] *\([0-9a-f]*\) Export RVA.*/\1 \2/p' <<<"$headers")
fi

# Imports: Windows system DLLs only; the C and C++ runtimes are linked in.
system_dlls='^(kernel32|user32|gdi32|advapi32|msvcrt|ntdll|shell32|ole32|version)\.dll$'
imports=$(awk '/DLL Name:/ { print $3 }' <<<"$headers")
[ -n "$imports" ] || fail "no imports found"
for name in $imports; do
  grep -Eqi "$system_dlls" <<<"$name" || fail "imports non-system DLL $name"
done

# Imported functions, as DLL!function, each on the allow-list: the plug-in's
# own Windows calls, then what the static C and C++ runtimes need for start-up,
# memory, exceptions and their one-time locks. Nothing that suspends,
# inspects or opens threads or processes, even if someone allows it here.
allowed='
USER32!SendMessageA USER32!CreatePopupMenu USER32!AppendMenuW USER32!GetCursorPos
USER32!TrackPopupMenu USER32!DestroyMenu USER32!MessageBoxW
KERNEL32!CompareStringW KERNEL32!lstrcpynA
msvcrt!malloc msvcrt!calloc msvcrt!realloc msvcrt!free
msvcrt!memcpy msvcrt!memmove msvcrt!memset msvcrt!strcmp msvcrt!strlen msvcrt!strncmp
msvcrt!_initterm msvcrt!_amsg_exit msvcrt!_lock msvcrt!_unlock msvcrt!abort
msvcrt!_iob msvcrt!__iob_func msvcrt!fwrite msvcrt!vfprintf
KERNEL32!GetLastError KERNEL32!SetLastError
KERNEL32!InitializeCriticalSection KERNEL32!DeleteCriticalSection
KERNEL32!EnterCriticalSection KERNEL32!LeaveCriticalSection
KERNEL32!CreateSemaphoreW KERNEL32!ReleaseSemaphore KERNEL32!WaitForSingleObject
KERNEL32!CloseHandle KERNEL32!Sleep KERNEL32!GetCurrentThreadId
KERNEL32!TlsAlloc KERNEL32!TlsFree KERNEL32!TlsGetValue KERNEL32!TlsSetValue
KERNEL32!VirtualProtect KERNEL32!VirtualQuery
KERNEL32!GetModuleHandleA KERNEL32!LoadLibraryA KERNEL32!GetProcAddress KERNEL32!FreeLibrary
KERNEL32!RaiseException KERNEL32!RtlCaptureContext KERNEL32!RtlLookupFunctionEntry
KERNEL32!RtlUnwindEx KERNEL32!RtlVirtualUnwind
'
forbidden='Thread(Context)?$|Process|DuplicateHandle|Debug|ReadProcessMemory|WriteProcessMemory|VirtualAllocEx'
functions=$(awk '/DLL Name:/ { dll = $3; sub(/\.[dD][lL][lL]$/, "", dll); next }
                 dll && /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ { print dll "!" $3 }
                 NF == 0 && dll { dll = "" }' <<<"$headers")
for function in $functions; do
  grep -qw -- "$function" <<<"$allowed" || fail "imports $function, which is not on the allow-list"
  if grep -Eq -- "!.*($forbidden)" <<<"$function"; then
    fail "imports $function, which touches threads or processes"
  fi
done
import_count=$(wc -w <<<"$functions")

# Resources as type/name/language: bitmap 101 and version 1 language
# neutral, the string block holding entries 1 and 2 in Japanese.
resources=$(awk 'function hex(s,   i, n) {
                   s = tolower(s); sub(/,$/, "", s); sub(/^0x/, "", s); n = 0
                   for (i = 1; i <= length(s); i++) n = n * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
                   return n
                 }
                 /Entry: ID:/ {
                   match($0, /^[0-9a-f]+ +/); depth = RLENGTH
                   id = hex($4)
                   if (depth <= 6) type = id
                   else if (depth <= 8) name = id
                   else print type "/" name "/" sprintf("0x%04x", id)
                 }' <<<"$headers" | sort)
for want in 2/101/0x0000 6/1/0x0411 16/1/0x0000; do
  grep -qx "$want" <<<"$resources" || fail "resource $want (type/name/language) missing"
done

if ((failures)); then
  echo "check-dll: $dll: $failures check(s) failed" >&2
  exit 1
fi
echo "check-dll: $dll: machine $machine, 7 exports, $import_count imported functions from $(echo $imports), resources $(echo $resources)"
