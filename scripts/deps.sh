#!/bin/bash
# Installs the Debian 12 packages that building, testing and running need,
# and any further packages (names or ./file.deb) given as arguments.
set -euo pipefail
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
PACKAGES=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libpoppler-glib-dev
  libglib2.0-dev libx11-dev libpam0g-dev
  xvfb xauth xdotool x11-utils dbus-x11 at-spi2-core
  policykit-1 passwd python3 xfonts-base fonts-dejavu-core shared-mime-info locales
  imagemagick groff-base weston dpkg-dev desktop-file-utils python3-gi gir1.2-gtk-3.0 gir1.2-atspi-2.0 surf
  "$@"
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  # Another package manager run (unattended upgrades, a second build) may
  # hold the dpkg lock: wait for it, up to a bound, instead of failing.
  WAIT=(-o DPkg::Lock::Timeout="${BREVOLA_APT_LOCK_TIMEOUT:-600}")
  $SUDO apt-get "${WAIT[@]}" update
  $SUDO apt-get "${WAIT[@]}" install -y "${missing[@]}"
fi
