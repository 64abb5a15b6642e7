#!/usr/bin/env bash
# Installs what is missing, builds, and runs the system on simulated devices:
# two Ryx devices on pseudo-terminals (COM1, COM2), the data server
# tcpRyx_Server reading them and listening on 127.0.0.1:6850, and Orvane.
# Ctrl+C ends all three. The data server's settings and hardware definition
# are kept in ~/.local/share/Orvane/simulated_devices/ between runs.
#
# ORVANE_RUN_PORT: the data server's port (default 6850; 0: any free one).
# ORVANE_NO_SETUP=1: skip the setup and the build, run what is built.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVANE_BUILD_DIR:-$root/build}"
port="${ORVANE_RUN_PORT:-6850}"

if [ "${ORVANE_NO_SETUP:-0}" != 1 ]; then
    bash "$root/tools/setup.sh"
    bash "$root/tools/build.sh"
fi

# The programs take the offscreen platform themselves.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display: running offscreen. Stop with Ctrl+C."
fi

# The programs end in the reverse order of their start when this script ends.
source "$root/tools/started_programs.sh"

# The data server's settings and hardware definition stay in the user's data
# folder from one run to the next, so that what is set in its window (channel
# names, gains, ticks, ports) is kept. The first run makes them: the simulator
# writes the definition of its two devices, and the settings name the devices'
# ports and that definition. Only the devices' pseudo-terminals are new at
# each run: their links are in the run's folder, which the settings' port
# folder names for this run.
data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
server_home="$data_home/Orvane/simulated_devices"
mkdir -p "$server_home"
write_def=()
if [ ! -f "$server_home/#Ryx.def" ]; then write_def=(--write-def "$server_home"); fi
"$build/bin/ryx_simulator" "$run/ports" --devices 2 "${write_def[@]}" \
    >"$run/simulator.out" 2>"$run/simulator.err" &
pids+=($!)
if ! wait_for_line "$run/simulator.out" ready "${pids[-1]}"; then
    cat "$run/simulator.err" >&2
    echo "run.sh: the device simulator did not start" >&2
    exit 1
fi

# Orvane inherits the variable that names the server's settings, so a server
# it starts again (after the first one ended) reads the same settings and
# finds the same devices.
ini_text() {
    local v="${1//\\/\\\\}"
    printf '"%s"' "${v//\"/\\\"}"
}
# Sets KEY of the section "Settings" in the settings file to the text VALUE,
# leaving every other line as it is.
set_setting() {
    KEY="$1" LINE="$1=$(ini_text "$2")" awk '
        BEGIN { key = ENVIRON["KEY"] "="; line = ENVIRON["LINE"] }
        /^\[/ {
            if (inside && !done) { print line; done = 1 }
            inside = ($0 == "[Settings]")
        }
        inside && index($0, key) == 1 { if (!done) print line; done = 1; next }
        { print }
        END { if (!done) { if (!inside) print "[Settings]"; print line } }
    ' "$RYX_SERVER_SETTINGS" >"$RYX_SERVER_SETTINGS.new" &&
        mv -f "$RYX_SERVER_SETTINGS.new" "$RYX_SERVER_SETTINGS"
}
export RYX_SERVER_SETTINGS="$server_home/Ryx_Server.conf"
if [ ! -f "$RYX_SERVER_SETTINGS" ]; then
    {
        printf '[Settings]\nCOM%%20Port0=1\nCOM%%20Port1=2\n'
        printf 'DefFolder=%s\n' "$(ini_text "$server_home")"
    } >"$RYX_SERVER_SETTINGS"
fi
set_setting PortFolder "$run/ports"
"$build/bin/tcpRyx_Server" --minimized --port "$port" >"$run/server.out" &
pids+=($!)
if ! wait_for_line "$run/server.out" listening "${pids[-1]}"; then
    echo "run.sh: tcpRyx_Server is not listening" >&2
    exit 1
fi
listening="$(head -n 1 "$run/server.out")"
port="${listening##*:}"
echo "Data server: $listening, devices on COM1 and COM2."

# Without arguments Orvane starts recording at once ("/s") into a new unnamed
# LOG file in its data folder, so rows can be seen arriving. A server on
# another port than the usual one is named to it unless the arguments name
# one: left on the usual port, Orvane would start a server of its own there,
# without the simulated devices. Unless the arguments name a settings file, a
# copy of the one kept beside this script opens two charts of the simulated
# devices' channels.
server_named=false
for arg in "$@"; do
    case "${arg,,}" in /tcpryx_server.exe:*) server_named=true ;; esac
done
if [ $# -eq 0 ]; then set -- /s; fi
if [ "$port" != 6850 ] && [ "$server_named" = false ]; then set -- "/tcpRyx_Server.exe:$port" "$@"; fi
settings_named=false
for arg in "$@"; do
    case "$arg" in *.ini | *.INI) settings_named=true ;; esac
done
if [ "$settings_named" = false ]; then
    # The user's own copy, so that "Save Settings..." never writes into the checkout.
    own_settings="$data_home/Orvane/simulated_devices.ini"
    if [ ! -f "$own_settings" ]; then
        mkdir -p "$data_home/Orvane"
        cp "$root/tools/simulated_devices.ini" "$own_settings"
    fi
    set -- "$own_settings" "$@"
fi
echo "Orvane: LOG files without a name go to $data_home/Orvane/."
"$build/bin/Orvane" "$@" &
pids+=($!)
wait "${pids[-1]}" || true
