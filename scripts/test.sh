#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite.
#   scripts/test.sh              the normal build (build/)
#   scripts/test.sh --sanitize   the same suite under AddressSanitizer + UndefinedBehaviorSanitizer
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

# Everything the suite needs is configured here, whatever an earlier run (scripts/demo.sh, for one) left
# in the build tree's cache.
build="$root/build"
extra=(-DTARN_BUILD_TESTS=ON -DTARN_BUILD_TOOLS=ON -DTARN_BUILD_BENCH=ON -DTARN_BUILD_FUZZ=OFF -DTARN_SANITIZE=)
if [[ "${1:-}" == "--sanitize" ]]; then
  build="$root/build-asan"
  extra=(-DTARN_BUILD_TESTS=ON -DTARN_BUILD_TOOLS=ON -DTARN_BUILD_BENCH=OFF -DTARN_BUILD_FUZZ=OFF
         -DTARN_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=Debug)
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
fi
mkdir -p "$build"
"$root/scripts/build.sh" "$build" "${extra[@]}"
cd "$build"
# A run that finds no test is a failure, not a pass.
ctest --output-on-failure --no-tests=error -j "$(nproc)"
