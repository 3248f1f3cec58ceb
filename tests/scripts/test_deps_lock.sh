#!/bin/bash
# scripts/deps.sh waits for a package manager run that holds the dpkg lock
# instead of failing at once. A small local package is installed while
# another process holds the lock for a few seconds.
# Needs root (it installs and removes a package): exit 77 (skipped) else.
set -euo pipefail
SOURCE_DIR=${1:?source directory}
if [ "$(id -u)" != 0 ]; then
  echo "needs root to install a package" >&2
  exit 77
fi
work=$(mktemp -d)
holder=""
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null || true
  dpkg -r brevola-lock-probe >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/pkg/DEBIAN"
cat > "$work/pkg/DEBIAN/control" <<CONTROL
Package: brevola-lock-probe
Version: 1.0
Architecture: all
Maintainer: Brevola tests <tests@localhost>
Description: probe package of the dpkg lock test
CONTROL
dpkg-deb --build "$work/pkg" "$work/brevola-lock-probe.deb" >/dev/null
dpkg -r brevola-lock-probe >/dev/null 2>&1 || true

# Hold the dpkg frontend lock (an fcntl lock, as apt and dpkg take it).
python3 - "$work/locked" <<'PY' &
import fcntl, sys, time
f = open("/var/lib/dpkg/lock-frontend", "w")
fcntl.lockf(f, fcntl.LOCK_EX)
open(sys.argv[1], "w").close()
time.sleep(25)
PY
holder=$!
for _ in $(seq 100); do [ -e "$work/locked" ] && break; sleep 0.1; done
[ -e "$work/locked" ] || { echo "could not take the dpkg lock" >&2; exit 1; }

if ! BREVOLA_APT_LOCK_TIMEOUT=120 bash "$SOURCE_DIR/scripts/deps.sh" "$work/brevola-lock-probe.deb"; then
  echo "FAIL: deps.sh gave up while the dpkg lock was held" >&2
  exit 1
fi
if ! dpkg-query -W -f='${Status}' brevola-lock-probe 2>/dev/null | grep -q "install ok installed"; then
  echo "FAIL: the package was not installed" >&2
  exit 1
fi
echo "deps.sh waited for the lock and installed the package"
