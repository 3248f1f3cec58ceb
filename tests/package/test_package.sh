#!/bin/bash
# Builds the Debian package of a build tree, installs it on this machine
# with apt-get (which brings its declared dependencies), checks what is
# installed -- the programs, manual pages, desktop entry, icons, the demo
# kiosk (checked with brevola-check and started on a virtual X server) and
# the kiosk session script (Brevola started again after it was killed) --
# and removes the package again, also when a check fails or the test is
# interrupted.
#   test_package.sh BUILD_DIR CMAKE CPACK VERSION
# Needs root (exit 77 otherwise). A brevola package or brevola files that
# this test did not install are never touched: it is skipped then.
set -uo pipefail
BUILD="$1"
CMAKE="$2"
CPACK="$3"
VERSION="$4"
SOURCE="$(cd "$(dirname "$0")/../.." && pwd)"

DOC=/usr/share/doc/brevola
DEMO=$DOC/examples/demo
KIOSK=$DOC/examples/kiosk
# Where this test notes that it installed the package, so that a run that
# was killed before removing it is cleaned up by the next run.
STATE=/var/lib/brevola-package-test
MARK=$STATE/installed.md5sums

WORK=""
INSTALLED=""
XVFB_PID=""
APP_PID=""
SESSION_PID=""

skip() { echo "SKIP: $*" >&2; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "--- [${SECONDS}s] $*"; }

cleanup() {
  local status=$?
  [ -n "$SESSION_PID" ] && kill -TERM "$SESSION_PID" 2>/dev/null && wait "$SESSION_PID" 2>/dev/null
  [ -n "$APP_PID" ] && kill -KILL "$APP_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  if [ -n "$INSTALLED" ]; then
    echo "--- removing the package brevola"
    dpkg --purge brevola >&2 || status=1
    rm -f "$MARK"
    rmdir "$STATE" 2>/dev/null
  fi
  [ -n "$WORK" ] && rm -rf "$WORK"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

[ "$(id -u)" = 0 ] || skip "installing the package needs root"

missing=""
for pair in dpkg:dpkg dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev apt-get:apt man:man-db \
            desktop-file-validate:desktop-file-utils Xvfb:xvfb xdotool:xdotool flock:util-linux \
            pgrep:procps; do
  command -v "${pair%%:*}" >/dev/null 2>&1 || missing="$missing ${pair%%:*} (${pair#*:})"
done
[ -z "$missing" ] || fail "missing tools (Debian package):$missing"

WORK="$(mktemp -d /tmp/brevola-package.XXXXXX)"
# apt-get reads the package file as the user _apt.
chmod 755 "$WORK"

# One run at a time on this machine: the package is installed system-wide.
exec 9>/run/lock/brevola-package-test.lock || fail "cannot open the lock file"
flock -w 1800 9 || fail "another run of this test holds /run/lock/brevola-package-test.lock"

package_state() { dpkg-query -W -f='${db:Status-Status}' brevola 2>/dev/null; }

# ------------------------------------------------------------ build --

note "building $BUILD"
"$CMAKE" --build "$BUILD" -j2 >"$WORK/build.log" 2>&1 ||
  { tail -n 40 "$WORK/build.log" >&2; fail "the build failed"; }
note "cpack -G DEB"
mkdir -m 755 "$WORK/out"
(cd "$BUILD" && "$CPACK" -G DEB -B "$WORK/out") >"$WORK/cpack.log" 2>&1 ||
  { cat "$WORK/cpack.log" >&2; fail "cpack failed"; }

ARCH="$(dpkg --print-architecture)"
DEB="$WORK/out/brevola_${VERSION}_${ARCH}.deb"
[ -f "$DEB" ] || { ls -l "$WORK/out" >&2; fail "no package $(basename "$DEB")"; }
chmod 644 "$DEB"
[ "$(dpkg-deb -f "$DEB" Package)" = brevola ] || fail "package name is not brevola"
[ "$(dpkg-deb -f "$DEB" Version)" = "$VERSION" ] || fail "package version is not $VERSION"
[ "$(dpkg-deb -f "$DEB" Architecture)" = "$ARCH" ] || fail "package architecture is not $ARCH"
DEPENDS="$(dpkg-deb -f "$DEB" Depends)"
for lib in libgtk-3-0 libwebkit2gtk-4.1-0 libglib2.0-0 libx11-6 libpam0g libc6 libpoppler-glib8; do
  grep -Eq "(^|, )$lib( |,|$)" <<<"$DEPENDS" || fail "Depends lacks $lib: $DEPENDS"
done
RECOMMENDS="$(dpkg-deb -f "$DEB" Recommends)"
for p in pkexec x11-utils; do
  grep -Eq "(^|, )$p( |,|$)" <<<"$RECOMMENDS" || fail "Recommends lacks $p: $RECOMMENDS"
done

# What the package must hold (regular files, modes as listed).
dpkg-deb -c "$DEB" | awk '{ print $1, $6 }' >"$WORK/contents"
while read -r mode path; do
  grep -qx -- "$mode .$path" "$WORK/contents" || fail "the package lacks $mode $path"
done <<EOF
-rwxr-xr-x /usr/bin/brevola
-rwxr-xr-x /usr/bin/brevola-check
-rwxr-xr-x /usr/bin/brevola-log
-rw-r--r-- /usr/share/man/man1/brevola.1
-rw-r--r-- /usr/share/man/man1/brevola-check.1
-rw-r--r-- /usr/share/man/man1/brevola-log.1
-rw-r--r-- /usr/share/applications/brevola.desktop
-rw-r--r-- /usr/share/icons/hicolor/scalable/apps/brevola.svg
-rw-r--r-- /usr/share/icons/hicolor/48x48/apps/brevola.png
-rw-r--r-- $DEMO/demo.ini
-rw-r--r-- $DEMO/links.htm
-rw-r--r-- $DEMO/right.htm
-rwxr-xr-x $DEMO/hallo.sh
-rwxr-xr-x $KIOSK/brevola-kiosk-session
-rw-r--r-- $KIOSK/brevola-kiosk.desktop
-rw-r--r-- $KIOSK/brevola-kiosk.service
-rw-r--r-- $KIOSK/50-brevola-kiosk.conf
-rw-r--r-- $KIOSK/kiosk.ini
-rw-r--r-- $KIOSK/start.htm
EOF
awk '$1 !~ /^d/ { print substr($2, 2) }' "$WORK/contents" >"$WORK/files"

# ---------------------------------------------- what is already here --

if [ -f "$MARK" ]; then
  state="$(package_state)"
  if [ -z "$state" ] || [ "$state" = not-installed ]; then
    rm -f "$MARK"
  elif [ "$state" != installed ] || cmp -s "$MARK" /var/lib/dpkg/info/brevola.md5sums; then
    note "removing the package left installed by an interrupted run of this test"
    dpkg --purge brevola >&2 || fail "cannot remove the package left by an interrupted run"
    rm -f "$MARK"
  fi
fi
state="$(package_state)"
if [ -n "$state" ] && [ "$state" != not-installed ]; then
  skip "a brevola package is on this machine ($state, version" \
       "$(dpkg-query -W -f='${Version}' brevola)) that this test did not install; it is left alone"
fi
while read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then
    skip "$path exists, not from a brevola package (an install from a build tree?);" \
         "installing the package would replace it"
  fi
done <"$WORK/files"

# ---------------------------------------------------------- install --

mkdir -p "$STATE"
dpkg-deb --ctrl-tarfile "$DEB" | tar -xO ./md5sums >"$MARK" || fail "no md5sums in the package"
INSTALLED=1
note "apt-get install $DEB"
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y "$DEB" \
  >"$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log" >&2; fail "apt-get install failed"; }
[ "$(dpkg-query -W -f='${Status}' brevola)" = "install ok installed" ] ||
  fail "brevola is not installed after apt-get: $(dpkg-query -W -f='${Status}' brevola)"
cmp -s "$MARK" /var/lib/dpkg/info/brevola.md5sums || fail "the installed brevola is not this package"

# ---------------------------------------------------------- programs --

out="$(env -u DISPLAY /usr/bin/brevola --version 2>&1)" || fail "brevola --version failed: $out"
[ "$out" = "Brevola $VERSION" ] || fail "brevola --version printed '$out'"
out="$(/usr/bin/brevola-check --version 2>&1)" || fail "brevola-check --version failed: $out"
grep -q "$VERSION" <<<"$out" || fail "brevola-check --version printed '$out'"
/usr/bin/brevola-log --help >/dev/null 2>&1 || fail "brevola-log --help failed"

for page in brevola brevola-check brevola-log; do
  where="$(man -w "$page" 2>&1)" || fail "man -w $page: $where"
  [ "$where" = "/usr/share/man/man1/$page.1" ] || fail "man -w $page gives '$where'"
done

# ------------------------------------------------------ desktop entry --

for entry in /usr/share/applications/brevola.desktop "$KIOSK/brevola-kiosk.desktop"; do
  out="$(desktop-file-validate "$entry" 2>&1)" || fail "desktop-file-validate $entry: $out"
  [ -z "$out" ] || fail "desktop-file-validate $entry: $out"
done
for line in Name=Brevola 'Exec=brevola %U' Icon=brevola StartupWMClass=BREVOLA::MAIN; do
  grep -qx -- "$line" /usr/share/applications/brevola.desktop || fail "brevola.desktop lacks $line"
done
cmp -s "$SOURCE/res/icons/png/brevola-48x48.png" /usr/share/icons/hicolor/48x48/apps/brevola.png ||
  fail "the 48x48 icon is not res/icons/png/brevola-48x48.png"
cmp -s "$SOURCE/res/icons/brevola.svg" /usr/share/icons/hicolor/scalable/apps/brevola.svg ||
  fail "the scalable icon is not res/icons/brevola.svg"

# ------------------------------------------------------- demo checks --

if grep -q '%PathExe%demo' "$DEMO/demo.ini"; then
  fail "the installed demo settings still name files %PathExe%demo...: $(grep '%PathExe%demo' "$DEMO/demo.ini")"
fi
# The installed brevola-check finds the installed brevola: %PathExe% is /usr/bin/.
for settings in "$DEMO/demo.ini" "$KIOSK/kiosk.ini"; do
  out="$(/usr/bin/brevola-check "$settings" 2>&1)"
  status=$?
  echo "brevola-check $settings:"; echo "$out"
  [ "$status" = 0 ] || fail "brevola-check $settings ended with $status"
  if grep -q '^error' <<<"$out"; then fail "brevola-check $settings reports errors"; fi
done
out="$(/usr/bin/brevola-check "$DEMO/demo.ini" 'prog:Büro Nachricht' prog:Umgebung 2>&1)" ||
  fail "brevola-check with addresses failed: $out"
grep -q "program=\"$DEMO/hallo.sh\"" <<<"$out" || fail "prog:Büro Nachricht does not start $DEMO/hallo.sh: $out"
grep -q 'Programmverzeichnis: /usr/bin/ ' <<<"$out" || fail "%PathExe% is not /usr/bin/: $out"

# ------------------------------------------- the demo on an X server --

exec 3<>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 9>&- &
XVFB_PID=$!
for _ in $(seq 100); do
  [ -s "$WORK/display" ] && break
  sleep 0.1
done
[ -s "$WORK/display" ] || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
DISPLAY=":$(head -n1 "$WORK/display")"
export DISPLAY
mkdir -p "$WORK/home" "$WORK/config" "$WORK/tmp"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" TMPDIR="$WORK/tmp"

wait_for() {  # wait_for TENTHS COMMAND...: until COMMAND succeeds
  local tenths="$1"
  shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}
window_of() { xdotool search --all --pid "$1" --class 'BREVOLA::MAIN' >/dev/null 2>&1; }

note "brevola with the installed demo"
(cd / && exec /usr/bin/brevola "PARAM=$DEMO/demo.ini" "$DEMO/links.htm" "$DEMO/right.htm") \
  >"$WORK/demo.log" 2>&1 9>&- &
APP_PID=$!
wait_for 600 window_of "$APP_PID" || fail "no window of the demo: $(cat "$WORK/demo.log")"
# The "Init" list copies the installed notiz.txt by its absolute path.
wait_for 300 test -f "$TMPDIR/brevola-demo/notiz.txt" ||
  fail "the demo's Init list did not copy notiz.txt: $(cat "$WORK/demo.log")"
cmp -s "$DEMO/notiz.txt" "$TMPDIR/brevola-demo/notiz.txt" || fail "the copied notiz.txt differs"
kill -TERM "$APP_PID"
wait "$APP_PID"
status=$?
APP_PID=""
[ "$status" = 0 ] || fail "the demo ended with status $status: $(cat "$WORK/demo.log")"
[ ! -e "$TMPDIR/brevola-demo" ] || fail "the demo's Exit list did not remove $TMPDIR/brevola-demo"

# ---------------------------------------------- the kiosk session --

note "the kiosk session script"
# Its own settings file instead of /etc/default/brevola-kiosk: the example
# kiosk, started again at once.
printf 'BREVOLA_KIOSK_RESTART_DELAY=0\nBREVOLA_KIOSK_SYSTEMD=0\n' >"$WORK/kiosk.conf"
BREVOLA_KIOSK_CONFIG="$WORK/kiosk.conf" "$KIOSK/brevola-kiosk-session" >"$WORK/session.log" 2>&1 9>&- &
SESSION_PID=$!
kiosk_brevola() { pgrep -P "$SESSION_PID" -x brevola; }
running_other_than() {
  local pid
  pid="$(kiosk_brevola)" && [ "$pid" != "$1" ] && window_of "$pid"
}
wait_for 600 running_other_than none || fail "the session started no brevola: $(cat "$WORK/session.log")"
first="$(kiosk_brevola)"
grep -q 'Randlos=1' "$KIOSK/kiosk.ini" || fail "the kiosk settings are not borderless"
kill -KILL "$first"
wait_for 600 running_other_than "$first" ||
  fail "brevola was not started again after it was killed: $(cat "$WORK/session.log")"
grep -q "brevola ended with status" "$WORK/session.log" || fail "the session did not report the end"
second="$(kiosk_brevola)"
kill -TERM "$SESSION_PID"
session_ended() { ! kill -0 "$SESSION_PID" 2>/dev/null; }
wait_for 300 session_ended ||
  fail "the session did not end on SIGTERM: $(cat "$WORK/session.log")"
wait "$SESSION_PID" 2>/dev/null
SESSION_PID=""
! kill -0 "$second" 2>/dev/null || fail "brevola still runs after the session ended"

# ---------------------------------------------------------- removal --

note "dpkg --purge brevola"
dpkg --purge brevola >"$WORK/remove.log" 2>&1 || { cat "$WORK/remove.log" >&2; fail "dpkg --purge failed"; }
INSTALLED=""
rm -f "$MARK"
rmdir "$STATE" 2>/dev/null
state="$(package_state)"
[ -z "$state" ] || [ "$state" = not-installed ] || fail "brevola is $state after the removal"
while read -r path; do
  [ ! -e "$path" ] || fail "$path is left after the removal"
done <"$WORK/files"
[ ! -e "$DOC" ] || fail "$DOC is left after the removal"
echo "PASS"
