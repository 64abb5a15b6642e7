#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVANE_BUILD_DIR:-$root/build}"
jobs="$(nproc 2>/dev/null || echo 2)"

bash "$root/tools/setup.sh"
bash "$root/tools/build.sh"

export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j"$jobs" --timeout 300

# Fuzz targets run for a short while when clang is present.
if [ -x "$root/tools/fuzz.sh" ]; then
    bash "$root/tools/fuzz.sh"
fi
