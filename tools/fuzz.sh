#!/usr/bin/env bash
# Builds the fuzz targets in the sanitizer build (tools/sanitize.sh, build-san/
# or $ORVANE_SAN_BUILD_DIR), where the code they test carries coverage and the
# address and undefined-behaviour checks, and runs each for a short while
# (ORVANE_FUZZ_SECONDS, default 30); fails when one finds a crash.
# The fuzz run is part of every test run: a missing clang or a target that does
# not build or run fails it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVANE_SAN_BUILD_DIR:-$root/build-san}"
seconds="${ORVANE_FUZZ_SECONDS:-30}"

# target, its seed folder and dictionary (relative to the repository)
targets=(
    "fuzz_comm_framer tests/comm/fuzz/corpus tests/comm/fuzz/wire.dict"
    "fuzz_server_frames tests/server/fuzz/corpus tests/server/fuzz/frames.dict"
    "fuzz_log_reader tests/logfiles/fuzz/corpus tests/logfiles/fuzz/log.dict"
)

names=()
for t in "${targets[@]}"; do names+=("${t%% *}"); done
ORVANE_SAN_BUILD_DIR="$build" bash "$root/tools/sanitize.sh" --build "${names[@]}"

for t in "${targets[@]}"; do
    read -r name seeds dict <<<"$t"
    work="$build/fuzz-runs/$name"
    mkdir -p "$work/corpus"
    echo "Fuzzing $name for ${seconds}s"
    "$build/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 \
        -dict="$root/$dict" -artifact_prefix="$work/" \
        "$work/corpus" "$root/$seeds" 2>"$work/log.txt" || {
        tail -n 40 "$work/log.txt"
        echo "$name found a crash; the input is in $work/" >&2
        exit 1
    }
    grep -E "^stat::number_of_executed_units|^Done" "$work/log.txt" || true
done
