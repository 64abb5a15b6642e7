#!/usr/bin/env bash
# Installs what is missing, builds, and runs the system.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVANE_BUILD_DIR:-$root/build}"

bash "$root/tools/setup.sh"
bash "$root/tools/build.sh"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
    echo "No display: running offscreen. Stop with Ctrl+C."
fi

pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT

"$build/bin/Orvane" "$@" &
pids+=($!)
trap 'kill -TERM "${pids[@]}" 2>/dev/null || true' INT TERM
wait "${pids[0]}" || true
