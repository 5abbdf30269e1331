# Shared by the window benchmarks; sourced, not run. The caller sets BUILD (the build folder).
# Each benchmark runs itself on a private X server with openbox and Mesa's llvmpipe (the
# window tests' runner) and prints verdict lines as bench/run-all.sh collects them (the
# format and the helpers calc, median, verdict and info come from bench/common.sh).

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
XVFB_RUNNER=$ROOT/tests/window/run-under-xvfb.sh
BIN=$BUILD/bin
# ORVANTO_PROGRAM picks another build of the player (comparisons).
ORVANTO=${ORVANTO_PROGRAM:-$BIN/orvanto}
PLAY=$BIN/orvanto-play
source "$ROOT/bench/common.sh"
CLIP_1080=$BENCH_FIXTURES/h264-1080p30-60s.mp4

# Re-runs the calling script under the private X server once, on a private session bus with
# a private runtime folder: a player already running on the machine would otherwise take each
# launch's file over as a second instance.
ensure_xvfb() {
    if [[ -z ${ORVANTO_BENCH_UNDER_XVFB:-} ]]; then
        XDG_RUNTIME_DIR=$(mktemp -d) ORVANTO_BENCH_UNDER_XVFB=1 \
            exec dbus-run-session -- "$XVFB_RUNNER" bash "$0" "$@"
    fi
}

need() {
    for f in "$@"; do
        if [[ ! -e $f ]]; then
            echo "SKIP  $(basename "$0"): $f is missing (build the project; make bench-fixtures)"
            exit 0
        fi
    done
}

# CPU seconds (user + system) a process and its threads have used so far.
cpu_seconds() {
    local pid=$1 ticks
    ticks=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null) || { echo 0; return; }
    echo "scale=4; $ticks / $(getconf CLK_TCK)" | bc
}

# CPU seconds per second used by `pid` over `seconds`.
cpu_rate() {
    local pid=$1 seconds=$2 a b
    a=$(cpu_seconds "$pid")
    sleep "$seconds"
    b=$(cpu_seconds "$pid")
    echo "scale=4; ($b - $a) / $seconds" | bc
}

# CPU seconds used so far by the process's threads other than those named `name` (a
# thread's name as /proc shows it, e.g. app.orvanto.eng for the playback engine and its
# decoder threads). Threads that have ended still count, through the process's total.
cpu_seconds_except() {
    local pid=$1 name=$2 named
    named=$(for task in /proc/"$pid"/task/*; do
        # The name sits in parentheses and may hold spaces: the fields follow the last ')'.
        stat=$(cat "$task/stat" 2>/dev/null) || continue
        comm=${stat#*(}
        comm=${comm%)*}
        [[ $comm == "$name" ]] || continue
        set -- ${stat##*)}
        echo $((${12} + ${13}))
    done | awk '{ s += $1 } END { print s + 0 }')
    echo "scale=4; $(cpu_seconds "$pid") - $named / $(getconf CLK_TCK)" | bc
}

# The first visible top-level window of a process, waiting up to 40 s (a loaded machine).
window_of() {
    local pid=$1 win=""
    for _ in $(seq 400); do
        win=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
        [[ -n $win ]] && break
        sleep 0.1
    done
    echo "$win"
}

# SIGKILL: SDL turns SIGTERM into a quit event that a busy or paused player may not act on.
stop() {
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# wait_for_mark EVENT LOG — waits up to 20 s for an `orvanto-timing EVENT` line in LOG.
wait_for_mark() {
    for _ in $(seq 200); do
        grep -q "^orvanto-timing $1 " "$2" && return 0
        sleep 0.1
    done
    return 1
}
