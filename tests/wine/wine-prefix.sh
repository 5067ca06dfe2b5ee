#!/bin/sh
# Makes the Wine prefix of the x86_64 tests at $WINEPREFIX once, and has
# Wine place its windows itself there (Managed=N): with no window manager on
# the tests' X server, each managed window waits 2 s for one as it closes,
# 22 of the 24 s that one run of the tests took. A prefix that has the
# setting is ready (Wine updates a prefix itself when its version changes).
set -eu

unmanaged() {
  [ -f "$WINEPREFIX/user.reg" ] &&
    awk '/^\[/ { section = ($0 ~ /^\[Software\\\\Wine\\\\X11 Driver\]/) }
         section && $0 == "\"Managed\"=\"N\"" { found = 1 }
         END { exit !found }' "$WINEPREFIX/user.reg"
}

unmanaged && exit 0
wineboot -i
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null
wineserver -w  # the registry reaches its files when the server ends
if ! unmanaged; then
  echo "wine-prefix: no Managed=N in $WINEPREFIX/user.reg" >&2
  exit 1
fi
