#!/bin/bash
# Shows the hint of each of the demo form's three buttons in turn and saves
# a screenshot of each: <outdir>/tiplume-hint-1.png ... -3.png.
#   tiplume/demo.sh <win32 build dir> <output dir>
# Uses $DISPLAY when set, else starts its own Xvfb (stopped by pid). The
# program runs in a Wine virtual desktop so its window has a frame; with
# "/point N" it moves the cursor onto button N and ends by itself.
set -uo pipefail
build="$(cd "$1" && pwd)"
out="$2"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
root="$(cd "$(dirname "$0")/.." && pwd)"
exe="$build/tiplume/tiplume.exe"
[ -f "$exe" ] || { echo "tiplume.exe not found under $build" >&2; exit 1; }
export WINEPREFIX="${WINEPREFIX:-$root/build/wineprefix}" WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  exec 3>"$out/.xvfb-display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -s "$out/.xvfb-display" ] && break; sleep 0.1; done
  exec 3>&-
  export DISPLAY=":$(cat "$out/.xvfb-display")"
  rm -f "$out/.xvfb-display"
fi

status=0
for n in 1 2 3; do
  shot="$out/tiplume-hint-$n.png"
  rm -f "$shot"
  ( cd "$build/tiplume" && wine explorer /desktop=tiplume,1024x768 tiplume.exe /point "$n" ) &
  pid=$!
  sleep 6.5
  xwd -root -silent | convert xwd:- "$shot" || status=1
  wait "$pid"
  if [ -s "$shot" ]; then echo "saved $shot"; else echo "no screenshot for hint $n" >&2; status=1; fi
done
exit $status
