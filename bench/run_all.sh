#!/usr/bin/env bash
# Builds the benchmarks in a RelWithDebInfo build and prints every goal with
# its median and range in one run. QUVEXA_BUILD picks the build folder
# (default: build). The machine's load is printed before and after each
# benchmark: timings on a busy machine are noisy. Without a display the
# benchmarks run on a private Xvfb (bench_longmedia sends its key presses
# through the X server). Last, bench/walk_longlist.sh walks the real program
# on a display of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUVEXA_BUILD:-build}
benches=(bench_longmedia bench_svc bench_formats bench_srtlist bench_audio)
if [ -z "${DISPLAY:-}" ] && [ -z "${QUVEXA_BENCH_XVFB:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "no display and no xvfb-run"; exit 1; }
  QUVEXA_BENCH_XVFB=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j3 $(printf -- '--target %s ' "${benches[@]}") >/dev/null
load() { echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for bench in "${benches[@]}"; do
  echo "== $bench"
  load | tee "$out/$bench.load"
  "$build/bin/$bench" 2>&1 | tee "$out/$bench.out" || echo "$bench failed"
  load | tee -a "$out/$bench.load"
done
echo "== walk_longlist"
load | tee "$out/walk_longlist.load"
bench/walk_longlist.sh 2>&1 | tee "$out/walk_longlist.out" || echo "walk_longlist failed"
load | tee -a "$out/walk_longlist.load"
# Every goal again in one list: its line (median and range) under the
# heading it belongs to, and the load around the benchmark that measured it.
echo "== Goals"
for bench in "${benches[@]}" walk_longlist; do
  echo "$bench ($(cut -d' ' -f2 "$out/$bench.load" | paste -sd' ' | sed 's/ / then /'), 1-minute load on $(nproc) cores)"
  awk '/^[^ ]/ { heading = $0 } /target/ { if (heading != $0 && heading != shown) print "  " heading; shown = heading; print "    " $0 }' \
    "$out/$bench.out"
done
