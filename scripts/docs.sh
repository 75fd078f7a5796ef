#!/usr/bin/env bash
# Generates the HTML API reference into build/docs/html.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cd "$root"
mkdir -p build/docs
doxygen docs/Doxyfile
echo "docs: open $root/build/docs/html/index.html"
