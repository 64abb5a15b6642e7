#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (also under the
# sanitizers) and the fuzz targets.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVANE_BUILD_DIR:-$root/build}"
jobs="${ORVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}"

bash "$root/tools/setup.sh"
bash "$root/tools/build.sh"

export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j"$jobs" --timeout 300

# The tests a second time, built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer; any report fails the run. ORVANE_SKIP_SANITIZE=1
# leaves this pass out of a quick local run (CI never sets it).
if [[ "${ORVANE_SKIP_SANITIZE:-0}" != 1 ]]; then
    bash "$root/tools/sanitize.sh"
else
    echo "test.sh: the sanitizer pass is left out (ORVANE_SKIP_SANITIZE=1)"
fi

# Every fuzz target runs for a short while (in the sanitizer build).
bash "$root/tools/fuzz.sh"
