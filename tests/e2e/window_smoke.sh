#!/bin/bash
# Starts brevola on a virtual X server with one page, checks its window
# class and title, closes it through "Datei" > "Beenden" and checks that
# the close stored the window placement in the profile file.
#   window_smoke.sh /path/to/brevola
set -uo pipefail
BREVOLA="$1"
WORK="$(mktemp -d)"
XVFB_PID=""
APP_PID=""

cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$WORK/profile.ini" ] && { echo "--- profile:" >&2; cat "$WORK/profile.ini" >&2; }
  [ -f "$WORK/brevola.log" ] && { echo "--- program output:" >&2; cat "$WORK/brevola.log" >&2; }
  exit 1
}

# A virtual X server on a free display number.
exec 3<> "$WORK/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do
  [ -s "$WORK/display" ] && break
  sleep 0.1
done
[ -s "$WORK/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$WORK/display")"

# One pane, so the page title shows in the window title at once.
printf '[Allgemein]\nDarstellung=0\n' > "$WORK/profile.ini"
cat > "$WORK/page.htm" <<'HTML'
<html><head><title>Rauchtest-Seite</title></head>
<body><h1>Rauchtest</h1><a href="app:ok">Beenden</a></body></html>
HTML

export XDG_CONFIG_HOME="$WORK/config"
"$BREVOLA" "INI=$WORK/profile.ini" "$WORK/page.htm" >"$WORK/brevola.log" 2>&1 &
APP_PID=$!

WINDOW="$(timeout 60 xdotool search --sync --onlyvisible --classname --class 'BREVOLA::MAIN' 2>/dev/null | head -n1)"
[ -n "$WINDOW" ] || WINDOW="$(timeout 30 xdotool search --sync --onlyvisible --class 'BREVOLA::MAIN' | head -n1)"
[ -n "$WINDOW" ] || fail "no window of class BREVOLA::MAIN"

TITLE=""
for _ in $(seq 300); do
  TITLE="$(xdotool getwindowname "$WINDOW" 2>/dev/null)"
  [ "$TITLE" = "Rauchtest-Seite" ] && break
  sleep 0.1
done
[ "$TITLE" = "Rauchtest-Seite" ] || fail "window title is '$TITLE', expected 'Rauchtest-Seite'"

# "&Datei" > "&Beenden" by its mnemonics.
xdotool windowfocus --sync "$WINDOW"
xdotool key --clearmodifiers alt+d
sleep 0.5
xdotool key b

for _ in $(seq 300); do
  kill -0 "$APP_PID" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$APP_PID" 2>/dev/null; then
  fail "brevola did not end after Datei > Beenden"
fi
wait "$APP_PID"
STATUS=$?
APP_PID=""
[ "$STATUS" = 0 ] || fail "brevola ended with status $STATUS"

grep -qx '\[Explorer\]' "$WORK/profile.ini" || fail "no [Explorer] section stored"
for key in X Y CX CY Maximize; do
  grep -Eq "^$key=-?[0-9]+$" "$WORK/profile.ini" || fail "key $key not stored"
done
grep -Eq '^CX=[1-9][0-9]*$' "$WORK/profile.ini" || fail "stored width is not positive"
grep -qx 'Maximize=0' "$WORK/profile.ini" || fail "window stored as maximised"
echo "PASS"
