#!/usr/bin/env bash
# Builds the benchmarks in a RelWithDebInfo build and prints every ratio in
# one run. QUVEXA_BUILD picks the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUVEXA_BUILD:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j3 --target bench_srtlist bench_audio bench_svc bench_longmedia >/dev/null
# Widgets without a display draw offscreen.
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for bench in bench_longmedia bench_svc bench_srtlist bench_audio; do
  echo "== $bench"
  "$build/bin/$bench" || echo "$bench failed"
done
