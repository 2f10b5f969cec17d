#!/usr/bin/env bash
# Runs every fuzz target of a build folder for a few seconds each, from its seed corpus in fuzz/corpus.
set -euo pipefail
build=${1:-build/fuzz}
secs=${2:-20}
for f in "$build"/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  work="$build/fuzz/corpus-$name"
  mkdir -p "$work"
  seeds="fuzz/corpus/${name#fuzz_}"
  echo "== $name (${secs}s)"
  if [ -d "$seeds" ]; then "$f" -max_total_time="$secs" "$work" "$seeds"; else "$f" -max_total_time="$secs" "$work"; fi
done
