#!/usr/bin/env bash
# Installs what is missing, builds, and runs the system on simulated devices:
# two Ryx devices on pseudo-terminals (COM1, COM2), the data server
# tcpRyx_Server reading them and listening on 127.0.0.1:6850, and Orvane.
# Ctrl+C ends all three.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVANE_BUILD_DIR:-$root/build}"

bash "$root/tools/setup.sh"
bash "$root/tools/build.sh"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
    echo "No display: running offscreen. Stop with Ctrl+C."
fi

run="$(mktemp -d "${TMPDIR:-/tmp}/orvane-run.XXXXXX")"
pids=()
cleanup() {
    # The programs end in the reverse order of their start, the devices last.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill -TERM "${pids[i]}" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits until the file holds a line starting with $2, or the process $3 ends.
wait_for_line() {
    for _ in $(seq 1 200); do
        grep -q "^$2" "$1" 2>/dev/null && return 0
        kill -0 "$3" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

"$build/bin/ryx_simulator" "$run/ports" --devices 2 >"$run/simulator.out" 2>"$run/simulator.err" &
pids+=($!)
if ! wait_for_line "$run/simulator.out" ready "${pids[-1]}"; then
    cat "$run/simulator.err" >&2
    echo "run.sh: the device simulator did not start" >&2
    exit 1
fi

# The server gets a settings store of its own for this run, with the two
# devices on the simulator's ports.
mkdir -p "$run/config/Ryx_Server"
printf '[Settings]\nCOM%%20Port0=1\nCOM%%20Port1=2\n' >"$run/config/Ryx_Server/Ryx_Server.conf"
XDG_CONFIG_HOME="$run/config" "$build/bin/tcpRyx_Server" --minimized --port-folder "$run/ports" \
    >"$run/server.out" &
pids+=($!)
if ! wait_for_line "$run/server.out" listening "${pids[-1]}"; then
    echo "run.sh: tcpRyx_Server is not listening" >&2
    exit 1
fi
echo "Data server: $(head -n 1 "$run/server.out"), devices on COM1 and COM2."

# Without arguments Orvane starts recording at once ("/s") into a new unnamed
# LOG file in its data folder, so rows can be seen arriving.
if [ $# -eq 0 ]; then set -- /s; fi
data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
echo "Orvane: LOG files without a name go to $data_home/Orvane/."
"$build/bin/Orvane" "$@" &
pids+=($!)
wait "${pids[-1]}" || true
