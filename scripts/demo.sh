#!/usr/bin/env bash
# Sets up, builds, and shows the library's main job on sample media.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
mkdir -p "$root/build"
# The demo needs only the library and the tool; scripts/test.sh turns the tests on again in the same tree.
"$root/scripts/build.sh" "$root/build" -DTARN_BUILD_TOOLS=ON -DTARN_BUILD_TESTS=OFF -DTARN_BUILD_BENCH=OFF \
  -DTARN_BUILD_FUZZ=OFF -DTARN_SANITIZE=
exec "$root/build/tools/tarn-codecs" demo --samples "$root/tests/data" --out "$root/build/demo"
