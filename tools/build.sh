#!/usr/bin/env bash
# Configures and builds the project into build/ (or $ORVANE_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVANE_BUILD_DIR:-$root/build}"
jobs="${ORVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}"
# ccache, when present, lets several checkouts share their compiled objects.
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
# ORVANE_DEBUG_INFO sets how much the debugger gets: full by default; CI, which
# builds from nothing and never opens a debugger, takes line tables and function
# names (-g1, .ci/run), which compile and link in less time.
debug="${ORVANE_DEBUG_INFO:--g}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${ORVANE_BUILD_TYPE:-RelWithDebInfo}" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 $debug -DNDEBUG" "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$jobs" "$@"
