#!/usr/bin/env bash
# The run command's first start as a new user meets it, on a machine without a
# display: the data server finds the definition file of the simulated devices
# and says nothing is missing, both programs take the offscreen platform,
# Orvane records rows, and Ctrl+C ends all three with the LOG file completed
# and the run's folder removed. A second run keeps what the user changed in
# the data server's settings and definition, and finds the devices of its own
# run.
#   test_run_script.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
root="$1"
build="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/orvane-run-test.XXXXXX")"
out="$work/out"
err="$work/err"
run_pid=""
finish() {
    # Whatever is left of the run's process group goes.
    if [ -n "$run_pid" ]; then kill -KILL -- "-$run_pid" 2>/dev/null; fi
    rm -rf "$work"
}
trap finish EXIT
fail() {
    echo "FAIL: $*"
    echo "--- run.sh output"; cat "$out"
    echo "--- run.sh errors"; cat "$err"
    exit 1
}
# Waits up to $1 seconds until the command that follows succeeds.
wait_until() {
    local tenths=$(($1 * 10))
    shift
    for ((n = 0; n < tenths; n++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
# The newest LOG file.
log_file() { ls -t "$work/data/Orvane/"unnamed*.txt 2>/dev/null | head -n 1; }
log_count() { ls "$work/data/Orvane/"unnamed*.txt 2>/dev/null | wc -l; }
# The LOG file of this run (one more than before it) holds a data line: the
# row counter, a TAB, the time.
has_rows() {
    local f
    [ "$(log_count)" -gt "$logs_before" ] && f="$(log_file)" && [ -n "$f" ] &&
        grep -qE $'^[0-9]+\t[0-9]' "$f"
}
run_gone() { ! kill -0 "$run_pid" 2>/dev/null; }
group_gone() { ! kill -0 -- "-$run_pid" 2>/dev/null; }

server_home="$work/data/Orvane/simulated_devices"
server_settings="$server_home/Ryx_Server.conf"
definition="$server_home/#Ryx.def"

mkdir -p "$work/tmp" "$work/config" "$work/data" "$work/runtime"
chmod 700 "$work/runtime"

# One run: started, rows recorded, ended by Ctrl+C with the LOG file completed
# and nothing of the run left behind.
run_once() {
    logs_before="$(log_count)"
    # As a job of its own (a process group that Ctrl+C reaches as a terminal's
    # would, and without the ignored SIGINT of a plain background command), on
    # a free port beside whatever else runs here.
    set -m
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
        ORVANE_NO_SETUP=1 ORVANE_BUILD_DIR="$build" ORVANE_RUN_PORT=0 TMPDIR="$work/tmp" \
        XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" \
        bash "$root/tools/run.sh" >"$out" 2>"$err" &
    run_pid=$!
    set +m

    wait_until 60 grep -q '^Orvane: ' "$out" || fail "Orvane was not started"
    grep -q '^Data server: listening 127.0.0.1:' "$out" || fail "no data server line"
    wait_until 90 has_rows || fail "no rows reached the LOG file"

    # The server reports a missing definition file before it listens, so it
    # would be in its errors by now.
    if grep -q 'not found' "$out" "$err"; then fail "something was not found at the start"; fi
    for program in tcpRyx_Server Orvane; do
        grep -q "^$program: no display, running on the offscreen platform" "$err" ||
            fail "$program did not take the offscreen platform"
    done

    kill -INT -- "-$run_pid"
    wait_until 60 run_gone || fail "run.sh did not end on Ctrl+C"
    wait "$run_pid"
    local rc=$?
    [ "$rc" -eq 130 ] || fail "run.sh ended with $rc, not 130"
    wait_until 20 group_gone || fail "programs of the run outlived it"
    run_pid=""
    tail -n 3 "$(log_file)" | grep -q '^\[Script End\]' || fail "the LOG file has no trailer"
    [ -z "$(ls -A "$work/tmp")" ] || fail "the run's folder was left: $(ls "$work/tmp")"
}

run_once
[ -f "$work/data/Orvane/simulated_devices.ini" ] ||
    fail "the charts' settings file was not copied into the data folder"
[ -f "$server_settings" ] || fail "the data server's settings are not in the data folder"
[ -f "$definition" ] || fail "the data server's definition file is not in the data folder"
grep -q '"#1 glucose1"' "$definition" || fail "the definition does not name the simulated channels"
first_ports="$(grep '^PortFolder=' "$server_settings")"
echo "run.sh: first start asked nothing, recorded, and ended on Ctrl+C"

# The user renames a channel and unticks "Always on top" in the server.
sed -i 's/"#1 glucose1"/"#1 glucose A"/' "$definition"
sed -i '/^\[Settings\]$/a Topmost=-2' "$server_settings"
run_once
grep -q '"#1 glucose A"' "$definition" || fail "the renamed channel was not kept"
grep -q '"#1 glucose1"' "$definition" && fail "the definition was written anew"
grep -qx 'Topmost=-2' "$server_settings" || fail "the server's setting was not kept"
grep -qx 'COM%20Port0=1' "$server_settings" || fail "the devices' ports were not kept"
[ "$(grep -c '^PortFolder=' "$server_settings")" -eq 1 ] || fail "PortFolder is not set once"
[ "$(grep '^PortFolder=' "$server_settings")" != "$first_ports" ] ||
    fail "the second run's devices are in the first run's port folder"
echo "run.sh: a second start kept the server's settings and definition"
