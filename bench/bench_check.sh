#!/bin/bash
# Times brevola-check on a generated settings file with many sections.
#
#   bench/bench_check.sh [brevola-check] [sections]
#
# Defaults: build/tools/brevola-check and 100000 sections. The file is
# checked right after it was written (the case of someone who has just
# edited it), once as it is and once more with a profile file.
#
# Of the sections, most are program definitions ([prog:P1], ...) with all
# six keys; every 10th repeats an earlier name (a duplicate that is never
# read), every 50th has a misspelt key, and there are "Init" and "Exit"
# lists of 1000 lines each. The aim is under 2 s CPU for 100000 sections.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
TOOL="${1:-$ROOT/build/tools/brevola-check}"
SECTIONS="${2:-100000}"
if [ ! -x "$TOOL" ]; then
  echo "bench_check.sh: no brevola-check at $TOOL (build the target brevola-check)" >&2
  exit 2
fi

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
printf '#!/bin/sh\n' >"$WORK/run.sh"
chmod 755 "$WORK/run.sh"

generate() {
  awk -v n="$SECTIONS" -v dir="$WORK" 'BEGIN {
    print "[Allgemein]"; print "Darstellung=1"; print "Vollbild=0"
    print "[Ext]"; print "Ext=.pdf|.txt|.sh"
    print "[Init]"
    for (k = 1; k <= 1000; k++) printf "%d=MkDir %%PathTemp%%bench-%d\n", k, k
    print "[Exit]"
    for (k = 1; k <= 1000; k++) printf "%d=RmDir %%PathTemp%%bench-%d\n", k, k
    for (i = 1; i <= n - 4; i++) {
      name = (i % 10 == 0) ? i - 5 : i
      printf "[prog:P%d]\n", name
      printf "Programm=%s/run.sh\n", dir
      printf "Parameter=-n %d \"mit Leerzeichen\"\n", i
      printf "Arbeitsverzeichnis=%%PathTemp%%\n"
      printf "Flags=0\n"
      if (i % 50 == 1) printf "Usr=bob\n"; else printf "User=\n"
      printf "Password=\n"
    }
  }' >"$WORK/settings.ini"
}

measure() {
  local label="$1"
  shift
  local status=0
  /usr/bin/time -f "%e %U %S" -o "$WORK/time" "$TOOL" "$@" >"$WORK/out" 2>"$WORK/err" || status=$?
  if [ "$status" -gt 1 ]; then
    echo "bench_check.sh: brevola-check failed ($status):" >&2
    cat "$WORK/err" >&2
    exit 1
  fi
  read -r wall user sys <"$WORK/time"
  local cpu
  cpu="$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')"
  printf '%-28s %8s s CPU  %6s s wall  %7d findings\n' "$label" "$cpu" "$wall" \
    "$(wc -l <"$WORK/out")"
}

generate
printf '[prog:P1]\nUser=eve\n' >"$WORK/profile.ini"
echo "brevola-check on $SECTIONS sections ($(du -h "$WORK/settings.ini" | cut -f1)), aim: under 2 s CPU"
measure "settings file" "$WORK/settings.ini"
measure "settings and profile file" --profile "$WORK/profile.ini" "$WORK/settings.ini"
measure "--json" --json "$WORK/settings.ini"
