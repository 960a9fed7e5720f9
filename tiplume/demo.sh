#!/bin/bash
# Shows the hint of each of the demo form's three buttons in turn and saves
# a screenshot of each: <outdir>/tiplume-hint-1.png ... -3.png. Then renders
# the examples of the hint guide, docs/tiplume.md, into
# <outdir>/tiplume-guide-NAME.png (tiplume.exe /guide).
#   tiplume/demo.sh <win32 build dir> <output dir>
# Uses $DISPLAY when set, else starts its own Xvfb (stopped by pid at the
# end, after the prefix's Wine processes). The program runs in a Wine
# virtual desktop so its window has a frame; with
# "/point N /ready PATH" it moves the cursor onto button N and, once the
# hint is up, writes the hint window's own pixels and screen rectangle
# (PATH.bmp, PATH.txt). The screenshot counts only when the display shows
# those pixels at that place; the program ends when PATH.done appears.
# Fails when no hint comes up or the display never shows it.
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
# How long a hint may take to come up and reach the display on a loaded
# machine before the run counts as failed.
limit="${TIPLUME_HINT_TIMEOUT:-60}"

work="$(mktemp -d "${TMPDIR:-/tmp}/tiplume-demo.XXXXXX")"
xvfb_pid=""
cleanup() {
  # Run on its own display, the prefix's Wine processes would outlive it
  # holding that display: they end first.
  if [ -n "$xvfb_pid" ]; then
    wineserver -k 2>/dev/null
    kill "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  exec 3>"$work/xvfb-display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -s "$work/xvfb-display" ] && break; sleep 0.1; done
  exec 3>&-
  export DISPLAY=":$(cat "$work/xvfb-display")"
fi

# shows_hint <screenshot> <ready path>: the hint window's pixels are at its
# place in the screenshot. The Wine desktop is as large as the screen and
# lies at its origin, so Windows screen coordinates are the picture's.
shows_hint() {
  local x y w h differ
  read -r x y w h <"$2.txt" || return 1
  differ="$(convert "$1" -crop "${w}x${h}+${x}+${y}" +repage "$work/crop.png" &&
    compare -metric AE "$work/crop.png" "$2.bmp" null: 2>&1)"
  [ "$differ" = "0" ]
}

status=0
for n in 1 2 3; do
  shot="$out/tiplume-hint-$n.png"
  ready="$work/hint-$n"
  rm -f "$shot" "$out/tiplume-hint-$n-failed.png" "$ready".*
  ( cd "$build/tiplume" &&
    wine explorer /desktop=tiplume,1024x768 tiplume.exe /point "$n" \
      /ready "Z:$ready" ) &
  pid=$!
  ok=0
  deadline=$((SECONDS + limit))
  while [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null; do
    if [ -s "$ready.txt" ]; then
      xwd -root -silent | convert xwd:- "$work/shot.png" &&
        shows_hint "$work/shot.png" "$ready" && { ok=1; break; }
    fi
    sleep 0.2
  done
  touch "$ready.done"  # lets the program close
  wait "$pid"
  if [ $ok -eq 1 ]; then
    mv "$work/shot.png" "$shot"
    echo "saved $shot"
  elif [ -s "$ready.bmp" ]; then
    echo "hint $n: the display did not show the hint window's pixels within ${limit}s" >&2
    [ -f "$work/shot.png" ] && mv "$work/shot.png" "$out/tiplume-hint-$n-failed.png"
    status=1
  else
    echo "hint $n: no hint came up within ${limit}s" >&2
    status=1
  fi
done

# The guide's examples (docs/tiplume.md), each as the hint window shows it:
# the program prints each one's text as it went to the window, which, as a
# control's hint, ends before its first "|".
rm -f "$out"/tiplume-guide-*.png "$out"/tiplume-guide-*.bmp "$out/tiplume-bell.bmp"
if ( cd "$build/tiplume" &&
  wine tiplume.exe /guide "Z:$root/docs/tiplume.md" /out "Z:$out" ) |
  tee "$work/guide.txt"; then
  if grep '^tiplume-guide-[^:]*\.bmp: .*|' "$work/guide.txt" >&2; then
    echo "the hints above were shown with their \"|\"" >&2
    status=1
  fi
  for bmp in "$out"/tiplume-guide-*.bmp; do
    [ -f "$bmp" ] || continue
    convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp" &&
      echo "saved ${bmp%.bmp}.png"
  done
else
  echo "the guide's examples failed (docs/tiplume.md)" >&2
  status=1
fi
rm -f "$out/tiplume-bell.bmp"
exit $status
