#!/usr/bin/env bash
# The figures of every fuzz target of a build folder on one core each: each target runs alone in
# one process for SECONDS from a fresh copy of its seeds, at most PARALLEL targets at once, and
# one row of a Markdown table is printed per target (executions a second and in all, coverage,
# crashes), in the order of the targets' names.
#
#   scripts/fuzz_figures.sh BUILD SECONDS PARALLEL [TARGET...]
#
# What a run grows and its log go to BUILD/fuzz/figures/<target>/; the seeds in fuzz/corpus are
# only read. A crash leaves its input there as crash-*.
set -euo pipefail
build=${1:-build/fuzz}
secs=${2:-180}
parallel=${3:-6}
shift $(($# < 3 ? $# : 3))
out="$build/fuzz/figures"
mkdir -p "$out"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$build"/fuzz/fuzz_*; do
    [ -x "$f" ] && targets+=("$(basename "$f")")
  done
fi

run_one() {
  local name=$1 dir="$out/$1"
  rm -rf "$dir"
  mkdir -p "$dir/corpus"
  local seeds="fuzz/corpus/${name#fuzz_}" dirs=()
  [ -d "$seeds" ] && dirs=("$seeds")
  local rc=0
  "$build/fuzz/$name" -max_total_time="$secs" -print_final_stats=1 \
    -artifact_prefix="$dir/" "$dir/corpus" "${dirs[@]}" >"$dir/log" 2>&1 || rc=$?
  echo "$rc" >"$dir/rc"
}

running=0
for name in "${targets[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

echo "| target | exec/s | executions | cov | ft | crashes |"
echo "|---|---:|---:|---:|---:|---:|"
for name in "${targets[@]}"; do
  dir="$out/$name"
  awk -v name="${name#fuzz_}" -v rc="$(cat "$dir/rc")" \
      -v crashes="$(find "$dir" -maxdepth 1 -name 'crash-*' -o -maxdepth 1 -name 'leak-*' \
                    -o -maxdepth 1 -name 'timeout-*' -o -maxdepth 1 -name 'oom-*' | wc -l)" '
    /stat::number_of_executed_units:/ { runs = $2 }
    /stat::average_exec_per_sec:/ { rate = $2 }
    /^#[0-9]+/ { for (i = 1; i <= NF; ++i) { if ($i == "cov:") c = $(i + 1); if ($i == "ft:") t = $(i + 1) } }
    END {
      if (rc != 0 && crashes == 0) crashes = "exit " rc
      printf "| %s | %d | %d | %d | %d | %s |\n", name, rate, runs, c, t, crashes
    }
  ' "$dir/log"
done
