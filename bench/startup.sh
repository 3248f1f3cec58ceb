#!/bin/bash
# Start-up benchmark: Brevola with one pane, Brevola with two panes and the
# surf browser, all showing the same local page, on a virtual X server of
# their own. Prints per program the median time from exec to the painted
# start page and the peak memory (PSS and RSS) of its whole process tree.
# See bench/startup_probe.py for the exact definitions.
#
#   bench/startup.sh [BREVOLA] [RUNS] [MEMORY_RUNS]
#     BREVOLA      the brevola program (default: build/brevola)
#     RUNS         timed runs per program (default 5)
#     MEMORY_RUNS  memory runs per program (default 3)
# Needs: Xvfb, python3 with GObject introspection for GDK 3 (python3-gi,
# gir1.2-gtk-3.0), dbus-run-session; surf is measured when installed.
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BREVOLA="$(realpath "${1:-$HERE/../build/brevola}")"
RUNS="${2:-5}"
MEMORY_RUNS="${3:-3}"
PYTHON=/usr/bin/python3
[ -x "$PYTHON" ] || PYTHON=python3
[ -x "$BREVOLA" ] || { echo "no brevola program at $BREVOLA" >&2; exit 2; }

WORK="$(mktemp -d)"
XVFB_PID=""
cleanup() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

# A virtual X server on a free display, without a window manager.
exec 3<>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do
  [ -s "$WORK/display" ] && break
  sleep 0.1
done
[ -s "$WORK/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$WORK/display")"
export GDK_BACKEND=x11 LANG=C.UTF-8
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

# The page: a title, a line of text, a known background colour.
PAGE="$WORK/startseite.htm"
cat >"$PAGE" <<'HTML'
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Startzeit-Messung</title>
<style>html,body{margin:0;height:100%;background:#1e90a0;color:#ffffff;font:16px sans-serif}</style>
</head><body><p>Startseite der Messung.</p></body></html>
HTML

# Both layouts at the size and place surf opens its window with (800 x 600
# at the top left corner, there being no window manager).
profile() {
  printf '[Allgemein]\nDarstellung=%s\n[Explorer]\nX=0\nY=0\nCX=800\nCY=600\n' "$1" >"$2"
}
profile 0 "$WORK/one.ini"
profile 1 "$WORK/two.ini"

CONFIGS=(
  "brevola one pane=[\"$BREVOLA\", \"INI=$WORK/one.ini\", \"$PAGE\"]"
  "brevola two panes={\"panes\": 2, \"argv\": [\"$BREVOLA\", \"INI=$WORK/two.ini\", \"$PAGE\", \"$PAGE\"]}"
)
if command -v surf >/dev/null; then
  CONFIGS+=("surf=[\"$(command -v surf)\", \"file://$PAGE\"]")
else
  echo "surf is not installed: not measured" >&2
fi

echo "Start-up to painted page, $RUNS timed runs (median) and $MEMORY_RUNS memory runs each;"
echo "peak memory = largest sum over the process tree (UI, web and network processes)."
# One session bus for all runs, ended with them.
dbus-run-session -- "$PYTHON" "$HERE/startup_probe.py" "$WORK" "$RUNS" "$MEMORY_RUNS" \
  "${CONFIGS[@]}"
