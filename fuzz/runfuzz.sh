#!/bin/sh
# Runs one fuzz target for a fixed number of inputs: runfuzz.sh TARGET WORK CORPUS RUNS.
# WORK is emptied first and takes the new inputs and any crash file.
set -e
target=$1 work=$2 corpus=$3 runs=$4
rm -rf "$work"
mkdir -p "$work/new" "$work/appdata"
exec "$target" -runs="$runs" -seed=1 -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work/new" "$corpus"
