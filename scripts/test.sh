#!/bin/bash
# Builds everything and runs every test: the normal build (unit tests,
# tools, the window and its end-to-end tests under Xvfb) and a build of the
# unit tests with AddressSanitizer and UndefinedBehaviorSanitizer, then the
# fuzz targets for a bounded time.
# Prints how many tests ran and how many were skipped. Run as root, where
# every test can run, a skipped test fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

JOBS=$(nproc)
LOGS=$(mktemp -d)
trap 'rm -rf "$LOGS"' EXIT
RAN=0
SKIPPED=0

# Runs ctest in a build directory with the given arguments; adds up what
# ran and what was skipped.
run_ctest() {
  local dir=$1
  shift
  local log="$LOGS/$(basename "$dir").log"
  local status=0
  (cd "$dir" && ctest --output-on-failure --no-tests=error "$@") 2>&1 | tee "$log" || status=$?
  local total skipped
  total=$(sed -n 's/.* tests failed out of \([0-9]\+\)$/\1/p' "$log" | tail -n1)
  skipped=$(grep -c '(Skipped)$' "$log" || true)
  RAN=$((RAN + ${total:-0} - skipped))
  SKIPPED=$((SKIPPED + skipped))
  return "$status"
}

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$JOBS"
run_ctest build

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DBREVOLA_SANITIZE=ON \
      -DBREVOLA_GUI=OFF -DBREVOLA_BENCH=OFF
cmake --build build-sanitize -j"$JOBS"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build-sanitize -L unit

# The fuzz targets, a bounded time each (FUZZ_SECONDS, default 30), so a
# new crash in a parser fails the run.
bash scripts/fuzz.sh "${FUZZ_SECONDS:-30}"

echo "tests run: $RAN, skipped: $SKIPPED"
if [ "$SKIPPED" -gt 0 ] && [ "$(id -u)" = 0 ]; then
  echo "FAIL: $SKIPPED test(s) skipped although everything they need is installed" >&2
  exit 1
fi
