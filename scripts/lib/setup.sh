# Shared set-up of scripts/test and scripts/demo: packages, win32
# dependencies, the three builds, the Wine prefix, and the wineserver and
# Xvfb that a run needs (both stopped by pid when the script exits).
# Sourced, not run.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="${QBX_BUILD_DIR:-$ROOT/build}"
JOBS="${JOBS:-$(nproc)}"
PREFIX="$BUILD/wineprefix"

log() { printf '== %s\n' "$*" >&2; }

PACKAGES=(cmake ninja-build pkg-config g++ dpkg-dev
  g++-mingw-w64-i686-posix mingw-w64-tools libwine-dev wine wine32:i386
  xvfb x11-apps imagemagick fonts-wine clang-format clang libclang-rt-14-dev
  googletest libjpeg62-turbo-dev libonig-dev libsqlite3-dev libbenchmark-dev)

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

configure_and_build() {
  "$ROOT/scripts/deps-win32"
  local deps; deps="$("$ROOT/scripts/deps-win32" --print-prefix)"
  log "configuring"
  cmake -S "$ROOT" -B "$BUILD/native" -G Ninja -Wno-dev \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake -S "$ROOT" -B "$BUILD/native-asan" -G Ninja -Wno-dev \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
    -DQBX_SANITIZE=ON >/dev/null
  cmake -S "$ROOT" -B "$BUILD/win32" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/scripts/cmake/mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DQBX_DEPS_DIR="$deps" >/dev/null
  # Fuzz targets only: the rest of the tree is built by the builds above.
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD/fuzz" -G Ninja -Wno-dev \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQBX_FUZZ=ON >/dev/null
  log "building native, native-asan, win32 and fuzz ($JOBS jobs)"
  local b
  for b in native win32 native-asan; do
    cmake --build "$BUILD/$b" -j"$JOBS" || return 1
  done
  cmake --build "$BUILD/fuzz" -j"$JOBS" --target qbx_sql_fuzz || return 1
}

make_prefix() {
  if [ ! -f "$PREFIX/system.reg" ]; then
    log "making the 32-bit Wine prefix"
    WINEPREFIX="$PREFIX" WINEARCH=win32 WINEDEBUG=-all \
      WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i </dev/null >/dev/null 2>&1
    WINEPREFIX="$PREFIX" wineserver -w
  fi
}

PIDS=()
stop_services() {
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
  # Start the prefix's own services (services.exe, rpcss, ...) now, with
  # no terminal or pipe: whatever wine process starts them first hands them
  # its standard output, and a test's output pipe held open by them would
  # keep ctest waiting until its time-out.
  WINEPREFIX="$PREFIX" WINEARCH=win32 WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml=" wine cmd /c exit </dev/null >/dev/null 2>&1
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
  log "wineserver and Xvfb ($DISPLAY) started"
}
