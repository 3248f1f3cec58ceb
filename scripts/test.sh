#!/bin/bash
# Builds everything and runs every test: the normal build (unit tests,
# tools, the window and its end-to-end tests under Xvfb) and a build of the
# unit tests with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

JOBS=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$JOBS"
(cd build && ctest --output-on-failure --no-tests=error)

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DBREVOLA_SANITIZE=ON \
      -DBREVOLA_GUI=OFF -DBREVOLA_BENCH=OFF
cmake --build build-sanitize -j"$JOBS"
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest -L unit --output-on-failure --no-tests=error)
