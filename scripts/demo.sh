#!/bin/bash
# Builds Brevola and starts it with the demo pages and settings.
#   scripts/demo.sh [build directory]     (default: build)
# The demo directory is linked next to the program, so the settings file can
# name everything relative to the program (%PathExe%demo\...).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"

"$ROOT/scripts/deps.sh"
cmake -S "$ROOT" -B "$BUILD" -DBREVOLA_GUI=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" --target brevola -j"$(nproc)"

ln -sfn "$ROOT/examples/demo" "$BUILD/demo"
# A text viewer for .txt documents on machines without a desktop editor; a
# default application the desktop has set for text stays in force.
export XDG_DATA_DIRS="$ROOT/examples/demo/xdg:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
cd "$BUILD"
exec ./brevola PARAM=demo/demo.ini demo/links.htm demo/right.htm
