#!/usr/bin/env bash
# Builds the whole suite with ThreadSanitizer in build-tsan/ and runs it. Suppressions (tests/tsan.supp)
# cover only uninstrumented system libraries.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build-tsan"
mkdir -p "$build"
"$root/scripts/build.sh" "$build" -DTARN_SANITIZE=thread -DTARN_BUILD_TESTS=ON -DTARN_BUILD_TOOLS=ON -DTARN_BUILD_BENCH=OFF \
  -DTARN_BUILD_FUZZ=OFF
export TSAN_OPTIONS="halt_on_error=1:report_signal_unsafe=0:suppressions=$root/tests/tsan.supp"
cd "$build"
ctest --output-on-failure --no-tests=error -j "$(nproc)"
