#!/usr/bin/env bash
# Runs every benchmark binary of a build folder.
set -euo pipefail
build=${1:-build/default}
found=0
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
[ -x scripts/bench_process.sh ] && scripts/bench_process.sh "$build"
[ $found -eq 1 ] || echo "no benchmarks built"
