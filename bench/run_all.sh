#!/usr/bin/env bash
# Builds the benchmarks in a RelWithDebInfo build and prints every ratio in
# one run. QUVEXA_BUILD picks the build folder (default: build). The machine's
# load is printed before and after: timings on a busy machine are noisy.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUVEXA_BUILD:-build}
benches=(bench_longmedia bench_svc bench_formats bench_srtlist bench_audio)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j3 $(printf -- '--target %s ' "${benches[@]}") >/dev/null
# Widgets without a display draw offscreen.
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
for bench in "${benches[@]}"; do
  echo "== $bench"
  "$build/bin/$bench" || echo "$bench failed"
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
