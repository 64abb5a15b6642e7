#!/usr/bin/env bash
# Measures the CPU time of tcpRyx_Server under load: eight simulated devices
# (10 frames a second each), the server on a free loopback port with its window
# shown, and one client asking for readings at every acquisition tick. Prints
# the server's share of one core over the run, from /proc/<pid>/stat, its
# wake-ups a second, and the data lines the client got.
#
# Wake-ups are the voluntary context switches of all the server's threads
# (/proc/<pid>/task/*/status): each is a sleep in the event loop (or on a lock)
# that something ended. Involuntary switches (preemptions by other programs)
# are printed beside them; they are no wake-ups of the server's own.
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
# Voluntary and involuntary switches summed over the server's threads.
switches() {
    cat "/proc/$server/task/"*/status 2>/dev/null | awk '
        /^voluntary_ctxt_switches/ { v += $2 }
        /^nonvoluntary_ctxt_switches/ { n += $2 }
        END { print v + 0, n + 0 }'
}
hz="$(getconf CLK_TCK)"
read -r v0 n0 < <(switches)
t0="$(ticks)"
s0="$(date +%s.%N)"
sleep "$seconds"
t1="$(ticks)"
s1="$(date +%s.%N)"
read -r v1 n1 < <(switches)
kill -TERM "${pids[-1]}"
wait "${pids[-1]}" 2>/dev/null || true
awk -v t0="$t0" -v t1="$t1" -v s0="$s0" -v s1="$s1" -v hz="$hz" \
    -v v0="$v0" -v v1="$v1" -v n0="$n0" -v n1="$n1" 'BEGIN {
    cpu = (t1 - t0) / hz; wall = s1 - s0;
    printf "tcpRyx_Server: %.2f s CPU in %.1f s: %.2f %% of a core\n", cpu, wall, 100 * cpu / wall
    printf "tcpRyx_Server: %.1f wake-ups/s, %.1f preemptions/s\n", (v1 - v0) / wall, (n1 - n0) / wall }'
grep "data lines" "$run/client.out" || true
