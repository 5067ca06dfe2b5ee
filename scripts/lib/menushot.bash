# What scripts/screenshot and scripts/try-plugin share: tools/menushot and
# the x86_64 DLL built in build/win64, a Wine prefix whose fonts show the
# Japanese texts in any locale, and the session that menushot runs in.
# Sourced; $root must name the clone.

menushot_dir=$root/build/win64
menushot_session=$menushot_dir/menushot-session
# Seconds the session stays up after its last run.
menushot_idle=${GAPWRIGHT_SESSION_IDLE:-600}

# Makes runs one at a time, and --stop wait for the run going on: holds a
# lock on file descriptor 8 until the calling script ends.
menushot_lock() {
  mkdir -p "$menushot_dir"
  exec 8>"$menushot_session.lock"
  flock 8
}

# Builds the DLL and menushot (configured as scripts/build-windows does, the
# first time); the build's output goes to standard error.
menushot_build() {
  if [ ! -f "$menushot_dir/build.ninja" ]; then
    cmake -S "$root" -B "$menushot_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64-mingw.cmake" >&2
  fi
  cmake --build "$menushot_dir" --target GapwrightControl menushot >&2
}

# Sets WINEPREFIX to a prefix of its own (the tests' prefix keeps Wine's
# default fonts), made and set up the first time:
# - Menus use "MS Shell Dlg", which Wine takes as "MS UI Gothic" in a
#   Japanese locale and as Tahoma elsewhere; both are named as the Debian
#   font that has the glyphs (fonts-ipafont-gothic), rather than leave the
#   choice to font fallback, which finds none for Tahoma.
# - No window is handed to a window manager (Managed=N): there is none on
#   Xvfb, and Wine would wait 2 s for one each time the host's window closes.
menushot_prefix() {
  export WINEDEBUG=-all WINEPREFIX=$menushot_dir/menushot-prefix
  local settings=$WINEPREFIX/menushot-settings-2
  [ -f "$settings" ] && return
  menushot_session_stop  # its server would keep the changes from the disk
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "making a Wine prefix in ${WINEPREFIX#"$PWD"/}" >&2
    LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 wineboot -i >/dev/null 2>&1
  fi
  local font
  for font in 'MS UI Gothic' Tahoma; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /t REG_SZ \
      /d IPAPGothic /f >/dev/null 2>&1
  done
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  wineserver -w
  touch "$settings"
}

# The session's helper process, when one is up (its pid file may outlive a
# helper that was killed; the process of that id must be the helper).
menushot_session_pid() {
  local pid
  pid=$(cat "$menushot_session/pid" 2>/dev/null) || return 1
  [[ $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) == *menushot-session* ]] || return 1
  echo "$pid"
}

# Starts the session unless it is up: an X server and the prefix's Wine
# server, kept up by scripts/lib/menushot-session in the background.
menushot_session_start() {
  if menushot_session_pid >/dev/null && [ -s "$menushot_session/display" ]; then
    return
  fi
  menushot_session_stop  # one on its way out
  mkdir -p "$menushot_session"
  rm -f "$menushot_session/pid" "$menushot_session/display"
  setsid "$root/scripts/lib/menushot-session" "$menushot_session" "$menushot_idle" \
    </dev/null >"$menushot_session/log" 2>&1 8>&- &
  local i
  for ((i = 0; i < 1200; i++)); do
    [ -s "$menushot_session/display" ] && return
    # Gone, or never written its pid after a few seconds.
    if ! menushot_session_pid >/dev/null && { ! kill -0 $! 2>/dev/null || ((i > 100)); }; then
      break
    fi
    sleep 0.05
  done
  cat "$menushot_session/log" >&2
  echo "the X server and Wine did not start (log: $menushot_session/log)" >&2
  return 1
}

# Ends the session, if one is up, and waits until it has ended.
menushot_session_stop() {
  local pid i
  pid=$(menushot_session_pid) || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for ((i = 0; i < 600; i++)); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.05
  done
  echo "the session's helper (process $pid) did not end" >&2
  return 1
}

# menushot_run LOCALE FOLDER ARGS...: menushot under LOCALE (such as
# ja_JP.UTF-8) in the session, in FOLDER, where its file arguments are taken
# from. Exits with menushot's status.
menushot_run() {
  local locale=$1 folder=$2
  shift 2
  menushot_session_start || return 1
  (cd "$folder" && DISPLAY=":$(<"$menushot_session/display")" XAUTHORITY="$menushot_session/Xauthority" \
    LANG=$locale LC_ALL=$locale wine "$menushot_dir/menushot.exe" "$@")
}
