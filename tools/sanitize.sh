#!/usr/bin/env bash
# Builds the programs and the tests a second time with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer into build-san/ (or
# $ORVANE_SAN_BUILD_DIR) and runs every test there. Fails when a test fails or
# when any process (a test, or a program a test started) made a sanitizer
# report. The fuzz targets share this build folder (tools/fuzz.sh).
#   tools/sanitize.sh                      configure, build and run the tests
#   tools/sanitize.sh --build [target...]  configure and build only (everything,
#                                          or the targets named)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVANE_SAN_BUILD_DIR:-$root/build-san}"
jobs="${ORVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}"

if ! command -v clang >/dev/null 2>&1 || ! command -v clang++ >/dev/null 2>&1; then
    echo "sanitize.sh: clang is missing; run tools/setup.sh" >&2
    exit 1
fi

launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
# ccache takes compiles that use a precompiled header only with these.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
# Unoptimized: the checks find as much, the tests spend their time in Qt, and
# the build takes half the time of -O1 (most of it is the tests' own code).
# Line tables are enough for the reports to name file and line.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE=-O0 "${launcher[@]}" \
    -DORVANE_SANITIZE=ON -DORVANE_FUZZ=ON -DORVANE_PCH=ON -DORVANE_BUILD_BENCH=OFF \
    -DORVANE_TEST_WHOLE_PROGRAMS=ON >/dev/null
if [[ "${1:-}" == "--build" ]]; then
    shift
    targets=()
    if (($#)); then targets=(--target "$@"); fi
    cmake --build "$build" -j"$jobs" "${targets[@]}"
    exit 0
fi
cmake --build "$build" -j"$jobs"

# Every report lands in a file of its own, also those of the programs that the
# end-to-end tests start, so that none is missed in a test's output.
reports="$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
# Both sanitizers share one report channel; the last log_path set would win.
export ASAN_OPTIONS="log_path=$reports/report:detect_leaks=1:strict_string_checks=1:check_initialization_order=1"
export UBSAN_OPTIONS="log_path=$reports/report:print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

# Left out: the two tests of speed, the data server's throughput (50 frames a
# second read frame for frame) and Orvane keeping up with 100 rows a second on
# 24 charts and 64 fits; the checks slow every program several times, so there
# they would measure the checks, not the programs. The everyday build runs them.
# Each test program runs all its cases in one process here (see
# ORVANE_TEST_WHOLE_PROGRAMS): the checks make every program start slowly.
export GTEST_FILTER='-ServerProgram.AFastDeviceLosesNoFrame:OrvaneUnderLoad.*'
status=0
(cd "$build" && ctest --output-on-failure -j"$jobs" --timeout 600) || status=$?

shopt -s nullglob
found=("$reports"/*)
if ((${#found[@]})); then
    for f in "${found[@]}"; do
        echo "==== $(basename "$f")"
        head -n 60 "$f"
    done
    echo "sanitize.sh: ${#found[@]} sanitizer report(s); the files are in $reports" >&2
    exit 1
fi
if ((status != 0)); then
    echo "sanitize.sh: tests failed under the sanitizers" >&2
    exit "$status"
fi
echo "sanitize.sh: every test passed with no sanitizer report"
