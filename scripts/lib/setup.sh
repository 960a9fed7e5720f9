# Shared set-up of scripts/test and scripts/demo: packages, win32
# dependencies, the builds, the Wine prefix, and the wineserver and Xvfb
# that a run needs. When the script exits, every process of the prefix ends
# (the prefix's own wineserver -k) and then the Xvfb it started, by pid.
# Sourced, not run.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="${QBX_BUILD_DIR:-$ROOT/build}"
JOBS="${JOBS:-$(nproc)}"
PREFIX="$BUILD/wineprefix"

log() { printf '== %s\n' "$*" >&2; }

# help_if_asked USAGE MORE_SETTINGS ARGS...: with -h or --help among ARGS,
# prints USAGE and the settings that the script reads, and exits 0.
help_if_asked() {
  local usage="$1" more="$2" a
  shift 2
  for a in "$@"; do
    case "$a" in
      -h | --help) ;;
      *) continue ;;
    esac
    printf '%s\n\nSettings (environment variables):\n' "$usage"
    printf '  %-20s %s\n' \
      JOBS "parallel compile jobs and tests (default: all cores)" \
      QBX_BUILD_DIR "where the builds, the Wine prefix and the demo output" \
      "" "go (default: build/ in the checkout)" \
      QBX_DEPS_CACHE "where the cross-built libjpeg and Oniguruma are kept" \
      "" "(default: ~/.cache/qbx-deps)" \
      WINEDEBUG "Wine's own messages (default: -all, none)"
    [ -z "$more" ] || printf '%s\n' "$more"
    exit 0
  done
}

PACKAGES=(cmake ninja-build pkg-config g++ dpkg-dev ccache
  g++-mingw-w64-i686-posix mingw-w64-tools libwine-dev wine wine32:i386
  xvfb x11-apps imagemagick fonts-wine clang-format clang libclang-rt-14-dev
  googletest libjpeg62-turbo-dev libonig-dev libsqlite3-dev libbenchmark-dev
  lua5.4)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' \
      || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  log "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq \
    --no-install-recommends "${missing[@]}" >/dev/null
}

# configure_and_build [--demos]: all three builds, everything in them; with
# --demos only what scripts/demo runs (the demo programs and tiplume.exe of
# the native and win32 builds).
configure_and_build() {
  local target=all builds=(native win32 native-asan)
  if [ "${1:-}" = "--demos" ]; then
    target=demos
    builds=(native win32)
  fi
  "$ROOT/scripts/deps-win32" || return 1
  local deps; deps="$("$ROOT/scripts/deps-win32" --print-prefix)"
  # Objects are shared through ccache when it is there: a warm run then
  # recompiles only what changed, even in a fresh build directory.
  local launcher=()
  if command -v ccache >/dev/null; then
    # Paths under the checkout are hashed relative to it, and the working
    # directory is left out of the hash, so that a clone in another folder
    # reuses the objects another clone compiled.
    export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=true
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache
      -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  log "configuring ${builds[*]}"
  local b
  for b in "${builds[@]}"; do
    case "$b" in
      native)
        cmake -S "$ROOT" -B "$BUILD/native" -G Ninja -Wno-dev "${launcher[@]}" \
          -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null ;;
      native-asan)
        cmake -S "$ROOT" -B "$BUILD/native-asan" -G Ninja -Wno-dev \
          "${launcher[@]}" -DCMAKE_BUILD_TYPE=Debug \
          -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DQBX_SANITIZE=ON >/dev/null ;;
      win32)
        cmake -S "$ROOT" -B "$BUILD/win32" -G Ninja -Wno-dev "${launcher[@]}" \
          -DCMAKE_TOOLCHAIN_FILE="$ROOT/scripts/cmake/mingw32.cmake" \
          -DCMAKE_BUILD_TYPE=Release -DQBX_DEPS_DIR="$deps" \
          -DQBX_WINEPREFIX="$PREFIX" >/dev/null ;;
    esac || return 1
  done
  log "building ${builds[*]} ($target, $JOBS jobs)"
  for b in "${builds[@]}"; do
    build_logged "$BUILD/$b" "$target" || return 1
  done
  [ "$target" = all ] || return 0
  # Fuzz targets only, with clang's libFuzzer: the rest of the tree is built
  # by the builds above.
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD/fuzz" -G Ninja -Wno-dev \
    "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQBX_FUZZ=ON >/dev/null \
    || return 1
  log "building fuzz ($JOBS jobs)"
  build_logged "$BUILD/fuzz" qbx_formula_fuzz qbx_sql_fuzz \
    lintrova_drawing_fuzz || return 1
}

# build_logged DIR TARGET...: builds, with what the build prints also kept
# in DIR/build.log for check_warnings. With QUIET_BUILD=1 the build's lines
# go to the log only, and the terminal gets its last lines when it fails.
build_logged() {
  local dir="$1"
  shift
  if [ "${QUIET_BUILD:-0}" = 1 ]; then
    log "building $(basename "$dir"): ${dir#"$ROOT"/}/build.log"
    cmake --build "$dir" -j"$JOBS" --target "$@" >"$dir/build.log" 2>&1 && return 0
    local rc=$?
    tail -n 40 "$dir/build.log" >&2
    return $rc
  fi
  cmake --build "$dir" -j"$JOBS" --target "$@" 2>&1 | tee "$dir/build.log"
  return "${PIPESTATUS[0]}"
}

# Fails when the last build in any build directory printed a warning, and
# lists them. The outputs whose commands warned (the last word of ninja's
# "[n/m] ..." line above the warning) are removed, so that the next build
# makes them again and shows the warning again until it is mended: ccache
# replays a compiler's messages on a hit.
check_warnings() {
  local b log found=0
  for b in native native-asan win32 fuzz; do
    log="$BUILD/$b/build.log"
    [ -f "$log" ] && grep -q 'warning:' "$log" || continue
    found=1
    log "warnings in the $b build (all of it in $log):"
    grep 'warning:' "$log" | sort -u >&2
    awk '/^\[[0-9]+\/[0-9]+\] /{out=$NF} /warning:/ && out {print out}' \
      "$log" | sort -u | while read -r out; do rm -f "$BUILD/$b/$out"; done
  done
  return $found
}

make_prefix() {
  if [ ! -f "$PREFIX/system.reg" ]; then
    log "making the 32-bit Wine prefix"
    WINEPREFIX="$PREFIX" WINEARCH=win32 WINEDEBUG=-all \
      WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i </dev/null >/dev/null 2>&1
    WINEPREFIX="$PREFIX" wineserver -w
  fi
  # Window frames draw their caption buttons (minimise, maximise, close)
  # as glyphs of the Marlett symbol font; without it they show as the
  # letters "0 1 r". This Wine does not load fonts-wine's copy from its
  # data directory, but every font in the prefix's Fonts folder.
  local fonts="$PREFIX/drive_c/windows/Fonts"
  mkdir -p "$fonts"
  ln -sf /usr/share/wine/fonts/marlett.ttf "$fonts/marlett.ttf"
}

PIDS=()
stop_services() {
  # Wine's own processes (services.exe, rpcss.exe, winedevice.exe,
  # explorer.exe, ...) outlive the programs that started them; the
  # prefix's server ends them and itself. A process whose server was
  # killed first would stay behind for good, so this comes before the
  # pids below.
  WINEPREFIX="$PREFIX" wineserver -k 2>/dev/null
  local p
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null; done
  PIDS=()
  rm -f "$BUILD/xvfb.display"
}

start_services() {
  trap stop_services EXIT
  # One persistent wineserver for the whole run: each wine start then
  # costs a fraction of a second instead of a server start.
  WINEPREFIX="$PREFIX" wineserver -p -f </dev/null >/dev/null 2>&1 &
  PIDS+=($!)
  # Xvfb on a free display; it writes the number it chose to fd 3.
  local fifo="$BUILD/.xvfb.fd"
  rm -f "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp \
    3>"$fifo" </dev/null >/dev/null 2>&1 &
  PIDS+=($!)
  local i
  for i in $(seq 100); do
    [ -s "$fifo" ] && break
    sleep 0.1
  done
  tr -dc '0-9' <"$fifo" >"$BUILD/xvfb.display"
  rm -f "$fifo"
  export DISPLAY=":$(cat "$BUILD/xvfb.display")"
  # Start the prefix's own services (services.exe, rpcss, ...) now, once
  # the display is there (the desktop started with them keeps the display
  # driver it found for every later window), with no terminal or pipe:
  # whatever wine process starts them first hands them its standard output,
  # and a test's output pipe held open by them would keep ctest waiting
  # until its time-out.
  WINEPREFIX="$PREFIX" WINEARCH=win32 WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml=" wine cmd /c exit </dev/null >/dev/null 2>&1
  # No window manager runs on the display: Wine's windows are unmanaged, so
  # Wine draws their frames itself and does not wait (about 2 s a window)
  # for a manager to withdraw each window it destroys.
  WINEPREFIX="$PREFIX" WINEDEBUG=-all wine reg add \
    'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
  log "wineserver and Xvfb ($DISPLAY) started"
}
