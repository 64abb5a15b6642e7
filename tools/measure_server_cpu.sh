#!/usr/bin/env bash
# Measures the CPU time of tcpRyx_Server under load: eight simulated devices
# (10 frames a second each), the server on a free loopback port with its window
# shown, and one client asking for readings at every acquisition tick. Prints
# the server's share of one core over the run, from /proc/<pid>/stat, and the
# data lines the client got.
#
#   tools/measure_server_cpu.sh [SECONDS]
#
# ORVANE_BUILD_DIR: where the programs are (default build/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${ORVANE_BUILD_DIR:-$root/build}/bin"
seconds="${1:-60}"
# The offscreen platform unless a display is there.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then export QT_QPA_PLATFORM=offscreen; fi

source "$root/tools/started_programs.sh"

"$bin/ryx_simulator" "$run/ports" --devices 8 --write-def "$run/def" \
    >"$run/simulator.out" 2>"$run/simulator.err" &
pids+=($!)
wait_for_line "$run/simulator.out" ready "${pids[-1]}" || { echo "simulator did not start" >&2; exit 1; }

mkdir -p "$run/config/Ryx_Server"
{
    echo '[Settings]'
    for n in 0 1 2 3 4 5 6 7; do echo "COM%20Port$n=$((n + 1))"; done
} >"$run/config/Ryx_Server/Ryx_Server.conf"
XDG_CONFIG_HOME="$run/config" "$bin/tcpRyx_Server" --port 0 \
    --port-folder "$run/ports" --def-folder "$run/def" >"$run/server.out" 2>"$run/server.err" &
server=$!
pids+=($server)
wait_for_line "$run/server.out" listening "$server" || { echo "server is not listening" >&2; exit 1; }
port="$(head -n 1 "$run/server.out")"
port="${port##*:}"

"$bin/ryx_load_client" "$port" --seconds $((seconds + 10)) >"$run/client.out" 2>&1 &
pids+=($!)
wait_for_line "$run/client.out" registered "${pids[-1]}" || { echo "client not registered" >&2; exit 1; }
# The ports open and the first frames arrive before the measurement starts.
sleep 5

ticks() { awk '{print $14 + $15}' "/proc/$server/stat"; }
hz="$(getconf CLK_TCK)"
t0="$(ticks)"
s0="$(date +%s.%N)"
sleep "$seconds"
t1="$(ticks)"
s1="$(date +%s.%N)"
kill -TERM "${pids[-1]}"
wait "${pids[-1]}" 2>/dev/null || true
awk -v t0="$t0" -v t1="$t1" -v s0="$s0" -v s1="$s1" -v hz="$hz" 'BEGIN {
    cpu = (t1 - t0) / hz; wall = s1 - s0;
    printf "tcpRyx_Server: %.2f s CPU in %.1f s: %.2f %% of a core\n", cpu, wall, 100 * cpu / wall }'
grep "data lines" "$run/client.out" || true
