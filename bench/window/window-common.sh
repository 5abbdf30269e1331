# Shared by the window benchmarks; sourced, not run. The caller sets BUILD (the build folder).
# Each benchmark runs itself on a private X server with openbox and Mesa's llvmpipe (the
# window tests' runner) and prints verdict lines as bench/run-all.sh collects them:
#   PASS|FAIL <what>: <figure> (<limit>)   INFO <what>: <figure>   SKIP <what>: <reason>

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
XVFB_RUNNER=$ROOT/tests/window/run-under-xvfb.sh
BIN=$BUILD/bin
ORVANTO=$BIN/orvanto
PLAY=$BIN/orvanto-play
BENCH_FIXTURES=${BENCH_FIXTURES:-$BUILD/bench-fixtures}
CLIP_1080=$BENCH_FIXTURES/h264-1080p30-60s.mp4

# Re-runs the calling script under the private X server once.
ensure_xvfb() {
    if [[ -z ${ORVANTO_BENCH_UNDER_XVFB:-} ]]; then
        ORVANTO_BENCH_UNDER_XVFB=1 exec "$XVFB_RUNNER" bash "$0" "$@"
    fi
}

need() {
    for f in "$@"; do
        if [[ ! -e $f ]]; then
            echo "SKIP $(basename "$0"): $f is missing (build the project; make bench-fixtures)"
            exit 0
        fi
    done
}

export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
BENCH_HOME=$(mktemp -d)
trap 'rm -rf "$BENCH_HOME"' EXIT
export XDG_CONFIG_HOME=$BENCH_HOME/config XDG_DATA_HOME=$BENCH_HOME/data
export XDG_CACHE_HOME=$BENCH_HOME/cache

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

# The first visible top-level window of a process, waiting up to 20 s.
window_of() {
    local pid=$1 win=""
    for _ in $(seq 200); do
        win=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
        [[ -n $win ]] && break
        sleep 0.1
    done
    echo "$win"
}

stop() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

median() { sort -n | awk '{a[NR]=$1} END {if (NR % 2) print a[(NR+1)/2]; else print (a[NR/2] + a[NR/2+1]) / 2}'; }

verdict() { # what figure limit-expression limit-text
    if (($(echo "$3" | bc))); then echo "PASS $1: $2 ($4)"; else echo "FAIL $1: $2 ($4)"; fi
}
