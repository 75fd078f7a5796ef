#!/usr/bin/env bash
# Runs every test binary of a normal build (default build/) under Valgrind memcheck: errors and definite
# leaks fail the run. Suppressions (tests/valgrind.supp) cover only system libraries.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
export QT_QPA_PLATFORM=offscreen
failed=()
for binary in "$build"/tests/*_tests; do
  name=$(basename "$binary")
  echo "valgrind: $name" >&2
  if ! valgrind --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
      --show-leak-kinds=definite --suppressions="$root/tests/valgrind.supp" "$binary" > "$build/$name.valgrind.log" 2>&1; then
    failed+=("$name")
  fi
done
if ((${#failed[@]})); then
  echo "valgrind: reports in ${failed[*]} (logs beside the binaries)" >&2
  exit 1
fi
echo "valgrind: every test binary clean" >&2
