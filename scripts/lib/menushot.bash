# What scripts/screenshot and scripts/try-plugin share: tools/menushot and
# the x86_64 DLL built in build/win64, a Wine prefix whose fonts show the
# Japanese texts in any locale, and one run of menushot on Xvfb.
# Sourced; $root must name the clone.

menushot_dir=$root/build/win64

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
# default fonts), made the first time. Menus use "MS Shell Dlg", which Wine
# takes as "MS UI Gothic" in a Japanese locale and as Tahoma elsewhere; both
# are named as the Debian font that has the glyphs (fonts-ipafont-gothic),
# rather than leave the choice to font fallback, which finds none for Tahoma.
menushot_prefix() {
  export WINEDEBUG=-all WINEPREFIX=$menushot_dir/menushot-prefix
  [ -f "$WINEPREFIX/fonts-replaced" ] && return
  echo "making a Wine prefix in ${WINEPREFIX#"$PWD"/}" >&2
  LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 wineboot -i >/dev/null 2>&1
  local font
  for font in 'MS UI Gothic' Tahoma; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /t REG_SZ \
      /d IPAPGothic /f >/dev/null 2>&1
  done
  wineserver -w
  touch "$WINEPREFIX/fonts-replaced"
}

# menushot_run LOCALE FOLDER ARGS...: menushot under LOCALE (such as
# ja_JP.UTF-8) on a screen of its own, in FOLDER, where its file arguments
# are taken from. Exits with menushot's status.
menushot_run() {
  local locale=$1 folder=$2
  shift 2
  (cd "$folder" && LANG=$locale LC_ALL=$locale \
    xvfb-run -a -s '-screen 0 1024x768x24' wine "$menushot_dir/menushot.exe" "$@")
}
