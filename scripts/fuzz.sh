#!/bin/bash
# Builds the fuzz targets of fuzz/ with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz and runs each one for a bounded
# time, starting from its seed corpus in fuzz/corpus/<name>/.
#   scripts/fuzz.sh [SECONDS] [NAME ...]
# SECONDS per target (default 30); NAMEs such as log_reader or ini_store
# (default: every target). Exits 1 when a target finds a crash, a hang, a
# leak or a broken property; the input that found it is kept in
# build-fuzz/artifacts/<name>/ and replays with
#   build-fuzz/fuzz/fuzz_<name> build-fuzz/artifacts/<name>/<file>
# Inputs found on the way collect in build-fuzz/corpus/<name>/ and are used
# again by the next run.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${BREVOLA_FUZZ_BUILD:-$ROOT/build-fuzz}"

SECONDS_EACH="${1:-30}"
if [ $# -gt 0 ]; then shift; fi
if ! [[ "$SECONDS_EACH" =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz.sh: SECONDS must be a whole number above 0, not '$SECONDS_EACH'" >&2
  exit 2
fi

TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
  for src in "$ROOT"/fuzz/fuzz_*.cpp; do
    name="$(basename "$src" .cpp)"
    TARGETS+=("${name#fuzz_}")
  done
fi
for name in "${TARGETS[@]}"; do
  if [ ! -f "$ROOT/fuzz/fuzz_$name.cpp" ]; then
    echo "fuzz.sh: no fuzz target '$name' (fuzz/fuzz_$name.cpp)" >&2
    exit 2
  fi
done

# The libraries' build needs, then clang and its runtime (libFuzzer and the
# sanitizers), installed when missing.
bash "$ROOT/scripts/deps.sh" clang libclang-rt-14-dev

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBREVOLA_GUI=OFF -DBREVOLA_TESTS=OFF -DBREVOLA_BENCH=OFF -DBREVOLA_FUZZ=ON
if [ ! -d "$BUILD/fuzz" ]; then
  echo "fuzz.sh: the build has no fuzz targets: the top-level CMakeLists.txt must add fuzz/ when BREVOLA_FUZZ is on" >&2
  exit 2
fi
BUILD_TARGETS=()
for name in "${TARGETS[@]}"; do BUILD_TARGETS+=("fuzz_$name"); done
cmake --build "$BUILD" --target "${BUILD_TARGETS[@]}" -j"$(nproc)"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
failed=()
for name in "${TARGETS[@]}"; do
  program="$BUILD/fuzz/fuzz_$name"
  corpus="$BUILD/corpus/$name"
  artifacts="$BUILD/artifacts/$name"
  log="$BUILD/logs/$name.log"
  mkdir -p "$corpus" "$artifacts" "$BUILD/logs"
  echo "== fuzz_$name: ${SECONDS_EACH} s"
  status=0
  # The first directory receives new inputs; the committed seeds are only read.
  "$program" -max_total_time="$SECONDS_EACH" -timeout=25 -rss_limit_mb=2560 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$corpus" "$ROOT/fuzz/corpus/$name" >"$log" 2>&1 || status=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  if [ "$status" -eq 0 ]; then
    echo "   ok, ${runs:-?} inputs"
  else
    echo "   FAILED (exit $status); log: $log"
    grep -E "ERROR|property broken|runtime error|Test unit written" "$log" | head -n 20 | sed 's/^/   /' || true
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: findings in: ${failed[*]} (inputs in $BUILD/artifacts/)" >&2
  exit 1
fi
echo "fuzz.sh: no findings in ${#TARGETS[@]} targets"
