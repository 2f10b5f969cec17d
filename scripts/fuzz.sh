#!/usr/bin/env bash
# Runs every fuzz target of a build folder from its seed corpus in fuzz/corpus.
#
#   scripts/fuzz.sh BUILD SECONDS            each target for SECONDS in one process (make fuzz)
#   scripts/fuzz.sh BUILD SECONDS JOBS       each target for SECONDS in JOBS processes at once,
#                                            the corpus it grows kept in BUILD/fuzz/corpus-long
#                                            (make fuzz-long); one summary line per target
#
# The seeds in fuzz/corpus are only read; what a run finds goes into the build tree.
set -euo pipefail
build=${1:-build/fuzz}
secs=${2:-20}
jobs=${3:-}
summary=()
for f in "$build"/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  seeds="fuzz/corpus/${name#fuzz_}"
  dirs=()
  if [ -z "$jobs" ]; then
    work="$build/fuzz/corpus-$name"
    mkdir -p "$work"
    [ -d "$seeds" ] && dirs=("$seeds")
    echo "== $name (${secs}s)"
    "$f" -max_total_time="$secs" "$work" "${dirs[@]}"
    continue
  fi
  work="$build/fuzz/corpus-long/$name"
  logs="$build/fuzz/logs-long/$name"
  mkdir -p "$work" "$logs"
  rm -f "$logs"/fuzz-*.log
  [ -d "$seeds" ] && dirs=("$(cd "$seeds" && pwd)")
  echo "== $name (${secs}s, $jobs jobs)"
  exe=$(cd "$(dirname "$f")" && pwd)/$name
  corpus=$(cd "$work" && pwd)
  (cd "$logs" && "$exe" -jobs="$jobs" -workers="$jobs" -max_total_time="$secs" \
      -print_final_stats=1 "$corpus" "${dirs[@]}" >/dev/null 2>&1) || {
    echo "$name: a job failed; see $logs"
    tail -n 40 "$logs"/fuzz-*.log
    exit 1
  }
  # Executions and their rate from each job's final statistics; coverage from its last report.
  line=$(awk '
    /stat::number_of_executed_units:/ { runs += $2 }
    /stat::average_exec_per_sec:/ { rate += $2 }
    /cov: [0-9]+/ { for (i = 1; i <= NF; ++i) { if ($i == "cov:") c = $(i + 1); if ($i == "ft:") t = $(i + 1) } }
    END { printf "%d executions, %d a second (all jobs), coverage %d edges, %d features", runs, rate, c, t }
  ' "$logs"/fuzz-*.log)
  files=$(find "$corpus" -type f | wc -l)
  summary+=("$name: $line, corpus $files files")
done
if [ -n "$jobs" ]; then
  echo
  printf '%s\n' "${summary[@]}"
fi
