#!/usr/bin/env bash
# Writes the link graph of the program's libraries, as CMake has it, to docs/layers.dot (the layer
# diagram of docs/architecture.md), and fails when the graph has a loop.
set -euo pipefail
build=${1:-build/default}
src=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cmake -S "$src" -B "$build" --graphviz="$out/libs.dot" >/dev/null
# The legend is CMake's own; the diagram keeps the libraries and their edges.
sed '/subgraph clusterLegend/,/^}/d' "$out/libs.dot" >"$src/docs/layers.dot"
# tsort reports a loop on standard error.
grep -o '// nj_[a-z_]* -> nj_[a-z_]*' "$src/docs/layers.dot" | sed 's#// ##; s# -> # #' \
  | tsort >/dev/null 2>"$out/tsort.err"
if [ -s "$out/tsort.err" ]; then
  cat "$out/tsort.err" >&2
  exit 1
fi
echo "docs/layers.dot: $(grep -c ' -> ' "$src/docs/layers.dot") links, no loop"
