# Sourced by the scripts that start the programs together (run.sh,
# measure_server_cpu.sh): a run folder, the list of started processes that
# cleanup ends in reverse order of their start (the devices last) on exit, and
# the wait for a program's line on its output. Sets `run`.
run="$(mktemp -d "${TMPDIR:-/tmp}/orvane-run.XXXXXX")"
pids=()
# Every program of the run carries this entry in its environment, also one
# that a started program starts in turn (Orvane starting a data server again):
# cleanup ends those as well.
export ORVANE_RUN="$run"

# The processes other than this script whose environment holds ORVANE_RUN=$run.
run_processes() {
    local f p
    for f in $(grep -lzxF -- "ORVANE_RUN=$run" /proc/[0-9]*/environ 2>/dev/null); do
        p="${f#/proc/}"
        p="${p%/environ}"
        [ "$p" = "$$" ] || [ "$p" = "$BASHPID" ] && continue
        echo "$p"
    done
}

cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill -TERM "${pids[i]}" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    local left
    left="$(run_processes)"
    for p in $left; do kill -TERM "$p" 2>/dev/null || true; done
    for p in $left; do
        for _ in $(seq 1 100); do
            kill -0 "$p" 2>/dev/null || break
            sleep 0.1
        done
    done
    rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits until the file holds a line starting with $2, or the process $3 ends.
wait_for_line() {
    for _ in $(seq 1 300); do
        grep -q "^$2" "$1" 2>/dev/null && return 0
        kill -0 "$3" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
