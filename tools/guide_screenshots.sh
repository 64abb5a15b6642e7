#!/usr/bin/env bash
# Makes the pictures of the user guide (docs/user-guide.md) anew from the real
# windows of both programs, so that they show what the programs show today:
# two simulated devices, the data server reading them, Orvane recording them
# with the sample layout of run.sh, a short script and three fit rows, on the
# offscreen platform. Takes about two minutes.
#
#   tools/guide_screenshots.sh [OUT_DIR]     (default: docs/images)
#
# ORVANE_NO_SETUP=1: skip the setup and the build, use what is built.
# Everything runs in a folder of its own (settings, LOG file, devices), talks
# only to 127.0.0.1, and ends with this script.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVANE_BUILD_DIR:-$root/build}"
out="$(realpath -m "${1:-$root/docs/images}")"

if [ "${ORVANE_NO_SETUP:-0}" != 1 ]; then
    bash "$root/tools/setup.sh"
    bash "$root/tools/build.sh" --target guide_screenshots ryx_simulator
fi

source "$root/tools/started_programs.sh"

# The user's own settings and data stay untouched; the number texts and dates
# are the same wherever the pictures are made.
export XDG_CONFIG_HOME="$run/config" XDG_DATA_HOME="$run/data"
export RYX_SERVER_SETTINGS="$run/config/Ryx_Server/Ryx_Server.conf"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE

"$build/bin/ryx_simulator" "$run/ports" --devices 2 --write-def "$run/def" \
    >"$run/simulator.out" 2>"$run/simulator.err" &
pids+=($!)
if ! wait_for_line "$run/simulator.out" ready "${pids[-1]}"; then
    cat "$run/simulator.err" >&2
    echo "guide_screenshots.sh: the device simulator did not start" >&2
    exit 1
fi

mkdir -p "$out"
"$build/bin/guide_screenshots" "$out" "$run/ports" "$run/def" "$run/work" \
    "$root/tools/simulated_devices.ini" 2>"$run/guide.err" &
pids+=($!)
if ! wait "${pids[-1]}"; then
    cat "$run/guide.err" >&2
    echo "guide_screenshots.sh: the pictures were not all made" >&2
    exit 1
fi
echo "Pictures in $out"
