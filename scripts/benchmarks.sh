#!/usr/bin/env bash
# Builds the benchmarks (Release), runs every one of them in one session and writes BENCHMARKS.md:
# each figure beside its anchor from the same run, as ratios (pairs listed in bench/ratios.tsv). A subject and
# its anchor run interleaved in random order, five repetitions each, so a slow spell of a shared machine
# falls on both rather than on whichever ran second.
#   scripts/benchmarks.sh [--quick]     --quick: shorter minimum times, for a smoke run
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build-bench"
mkdir -p "$build"
"$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DTARN_BUILD_TESTS=OFF -DTARN_BUILD_TOOLS=OFF

min_time=0.5
[[ "${1:-}" == "--quick" ]] && min_time=0.05
out="$build/bench-results"
rm -rf "$out" && mkdir -p "$out"
for binary in "$build"/bench/*_bench; do
  name=$(basename "$binary")
  echo "benchmarks: running $name" >&2
  "$binary" --benchmark_min_time="$min_time" --benchmark_format=console \
    --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/$name.json" --benchmark_out_format=json >&2
done
python3 "$root/scripts/bench_report.py" "$root/bench/ratios.tsv" "$out" > "$root/BENCHMARKS.md"
echo "benchmarks: wrote $root/BENCHMARKS.md" >&2
