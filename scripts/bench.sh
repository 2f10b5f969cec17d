#!/usr/bin/env bash
# Runs every benchmark binary of a build folder, then prints the table of budgets
# (scripts/bench_table.py) and the whole-process figures (scripts/bench_process.sh). The machine's
# load is printed first: other work on the machine slows every figure.
set -euo pipefail
build=${1:-build/default}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "load: $(uptime)"
found=0
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2 --benchmark_out="$out/$(basename "$b").json" \
    --benchmark_out_format=json
done
[ $found -eq 1 ] || { echo "no benchmarks built"; exit 1; }
echo
echo "== budgets"
status=0
scripts/bench_table.py "$out"/*.json || true
echo
scripts/bench_process.sh "$build" || status=$?
echo "load: $(uptime)"
exit $status
