#!/bin/bash
# Start-up benchmark: Brevola with one pane, Brevola with two panes, the
# floor program (bench_floor: one WebKit view with the panes' settings in a
# plain GTK window of the same size) and the surf browser, all showing the
# same local page, on a virtual X server of their own.
#
# Measured in rounds, the programs taking turns within each round (see
# bench/startup_probe.py for the exact definitions):
#   start to paint    exec until the page's colour covers the pane(s)
#   start and close   start to paint, then SIGTERM to the program (Brevola
#                     closes normally and writes its profile) until its
#                     whole process tree has exited
#   close             the second half of that alone
#   peak PSS          largest PSS sum over the process tree (UI, web and
#                     network processes), in separate runs; peak RSS and
#                     peak private memory (USS) below the table. PSS drops
#                     while other WebKit programs run on the machine; USS
#                     is the steadier figure on a shared machine
# Prints a Markdown table: medians, and against the floor the median of the
# per-round ratios. A second table shows when each program got through the
# steps of its start in the timed runs (bench/phase_marks.c, preloaded into
# every program: GTK ready, first web view, load started, main loop, and the
# paint) and how far behind the floor it was at each. Progress and
# per-round values go to stderr.
#
#   bench/startup.sh [BREVOLA] [RUNS] [FLOOR]
#     BREVOLA  the brevola program (default: build/brevola)
#     RUNS     rounds (default 7; use 2 while developing)
#     FLOOR    the floor program (default: bench/bench_floor in the build
#              directory of BREVOLA; target bench_floor)
# Needs: Xvfb, python3 with GObject introspection for GDK 3 (python3-gi,
# gir1.2-gtk-3.0), dbus-run-session; surf is measured when installed.
# A full run of 7 rounds takes 3 to 4 minutes on a busy 2-core machine.
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BREVOLA="$(realpath "${1:-$HERE/../build/brevola}")"
RUNS="${2:-7}"
FLOOR="${3:-$(dirname "$BREVOLA")/bench/bench_floor}"
[ -x "$BREVOLA" ] || { echo "no brevola program at $BREVOLA" >&2; exit 2; }
[ -x "$FLOOR" ] || { echo "no floor program at $FLOOR (build the target bench_floor)" >&2; exit 2; }
FLOOR="$(realpath "$FLOOR")"
# The phase marks (target bench_phase_marks) beside the floor program, when built.
MARKS="$(dirname "$FLOOR")/bench_phase_marks.so"
if [ -f "$MARKS" ]; then
  export BENCH_PHASE_MARKS="$MARKS"
else
  echo "no phase marks at $MARKS (build the target bench_phase_marks): steps not measured" >&2
fi

# WORK, DISPLAY, PAGE, PYTHON.
# shellcheck source=startup_env.sh
source "$HERE/startup_env.sh"

# Both layouts at the size and place surf and the floor open their windows
# with (800 x 600 at the top left corner, there being no window manager).
profile() {
  printf '[Allgemein]\nDarstellung=%s\n[Explorer]\nX=0\nY=0\nCX=800\nCY=600\n' "$1" >"$2"
}
profile 0 "$WORK/one.ini"
profile 1 "$WORK/two.ini"

CONFIGS=(
  "floor (bench_floor)=[\"$FLOOR\", \"$PAGE\"]"
  "brevola one pane=[\"$BREVOLA\", \"INI=$WORK/one.ini\", \"$PAGE\"]"
  "brevola two panes={\"panes\": 2, \"argv\": [\"$BREVOLA\", \"INI=$WORK/two.ini\", \"$PAGE\", \"$PAGE\"]}"
)
if command -v surf >/dev/null; then
  CONFIGS+=("surf=[\"$(command -v surf)\", \"file://$PAGE\"]")
else
  echo "surf is not installed: not measured" >&2
fi

# One session bus for all runs, ended with them.
dbus-run-session -- "$PYTHON" -B "$HERE/startup_probe.py" "$WORK" "$RUNS" "${CONFIGS[@]}"
