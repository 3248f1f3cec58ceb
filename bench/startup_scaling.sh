#!/bin/bash
# Start-up scaling of Brevola: start to paint and close with a growing
# address history in the profile file and a growing settings file, on a
# virtual X server of its own.
#
# Cases (Brevola in one pane on a local page, address bar on through
# "Allgemein" MitAdressenZeile=1 of the settings file):
#   address history of 10 / 1,000 / 10,000 / 100,000 entries ("Adressen":
#     Count=N, keys 0..N-1 in the profile file);
#   settings file of 10 / 10,000 / 100,000 sections (program sections
#     "prog:P1", ...) with a history of 10 entries, written long before,
#     and touched right before the start.
# Measured per run (see bench/startup_scaling.py):
#   start to paint  exec until the page's colour covers the pane
#   close           SIGTERM until the process tree has exited; Brevola
#                   closes normally, so this includes saving the profile
#                   (and with it the address history)
# The cases take turns in every round. A run that takes longer than LIMIT
# seconds to paint or to close ends its case, which is then reported as
# "> LIMIT s". Prints a Markdown table of the medians; progress on stderr.
#
#   bench/startup_scaling.sh [BREVOLA] [RUNS] [LIMIT]
#     BREVOLA  the brevola program (default: build/brevola)
#     RUNS     rounds (default 3; use 2 while developing)
#     LIMIT    seconds a run may take to paint, and to close (default 120)
# Needs: Xvfb, python3 with GObject introspection for GDK 3 (python3-gi,
# gir1.2-gtk-3.0), dbus-run-session; about 25 MB in the temporary directory.
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BREVOLA="$(realpath "${1:-$HERE/../build/brevola}")"
RUNS="${2:-3}"
LIMIT="${3:-120}"
[ -x "$BREVOLA" ] || { echo "no brevola program at $BREVOLA" >&2; exit 2; }

# WORK, DISPLAY, PAGE, PYTHON.
# shellcheck source=startup_env.sh
source "$HERE/startup_env.sh"

# One session bus for all runs, ended with them.
dbus-run-session -- "$PYTHON" -B "$HERE/startup_scaling.py" "$WORK" "$BREVOLA" "$PAGE" \
  "$RUNS" "$LIMIT"
