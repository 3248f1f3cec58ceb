# shellcheck shell=bash
# Sourced by bench/startup.sh and bench/startup_scaling.sh: a work directory
# (WORK, removed at exit), a virtual X server of its own on a free display,
# without a window manager (DISPLAY), the measured page (PAGE: a title, a
# line of text and the background colour the probe looks for) and the
# Python that has GObject introspection (PYTHON).
PYTHON=/usr/bin/python3
[ -x "$PYTHON" ] || PYTHON=python3

WORK="$(mktemp -d)"
XVFB_PID=""
cleanup() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

exec 3<>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do
  [ -s "$WORK/display" ] && break
  sleep 0.1
done
[ -s "$WORK/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(head -n1 "$WORK/display")"
export DISPLAY
export GDK_BACKEND=x11 LANG=C.UTF-8
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

PAGE="$WORK/startseite.htm"
cat >"$PAGE" <<'HTML'
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Startzeit-Messung</title>
<style>html,body{margin:0;height:100%;background:#1e90a0;color:#ffffff;font:16px sans-serif}</style>
</head><body><p>Startseite der Messung.</p></body></html>
HTML
