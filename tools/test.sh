#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVANE_BUILD_DIR:-$root/build}"
jobs="${ORVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}"

bash "$root/tools/setup.sh"
bash "$root/tools/build.sh"

export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j"$jobs" --timeout 300

# Every fuzz target runs for a short while.
bash "$root/tools/fuzz.sh"
