#!/usr/bin/env bash
# Builds every libFuzzer target (fuzz/*_fuzzer.cpp) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in fuzz-build/, then runs each for SECONDS (default 60) on a copy of its seed
# corpus fuzz/corpus/<name>/. Fails when any target finds a crash (inputs kept in fuzz-build/artifacts/).
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$root/scripts/setup.sh"

build="$root/fuzz-build"
mkdir -p "$build"
CC=clang CXX=clang++ "$root/scripts/build.sh" "$build" -DTARN_BUILD_FUZZ=ON -DTARN_SANITIZE=address,undefined \
  -DTARN_BUILD_TESTS=OFF -DTARN_BUILD_BENCH=OFF -DTARN_BUILD_TOOLS=OFF

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"

shopt -s nullglob
fuzzers=("$build"/fuzz/*_fuzzer)
if ((${#fuzzers[@]} == 0)); then
  echo "fuzz: no fuzz targets built" >&2
  exit 1
fi
failed=()
for fuzzer in "${fuzzers[@]}"; do
  name=$(basename "$fuzzer" _fuzzer)
  corpus="$build/corpus/$name"
  artifacts="$build/artifacts/$name"
  rm -rf "$corpus" && mkdir -p "$corpus" "$artifacts"
  # Seeds live in fuzz/corpus/<target>/ (with or without the _fuzzer suffix).
  seeds=0
  for dir in "$root/fuzz/corpus/$name" "$root/fuzz/corpus/${name}_fuzzer"; do
    if [[ -d "$dir" ]]; then
      cp -R "$dir/." "$corpus/"
      seeds=1
    fi
  done
  ((seeds)) || echo "fuzz: warning: no seed corpus for $name" >&2
  echo "fuzz: $name for ${seconds}s" >&2
  if ! "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "$corpus"; then
    failed+=("$name")
  fi
done
if ((${#failed[@]})); then
  echo "fuzz: crashes in ${failed[*]} (see $build/artifacts/)" >&2
  exit 1
fi
echo "fuzz: all ${#fuzzers[@]} target(s) ran ${seconds}s without a crash" >&2
