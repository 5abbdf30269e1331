# Shared by every benchmark script; sourced, not run (bench/playback/common.sh and
# bench/window/window-common.sh source it first).
#
# Every figure a script judges is printed as one verdict line, which bench/run-all.sh collects:
#   PASS  <what>: <figure> (<limit>)
#   FAIL  <what>: <figure> (<limit>)
#   INFO  <what>: <figure>
#   SKIP  <what>: <reason>

BENCH_FIXTURES=${BENCH_FIXTURES:-$BUILD/bench-fixtures}

# Headless sound that keeps real time (the player's clock follows the device) unless the
# caller chose a driver.
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# Keep the player's settings and library out of the user's folders.
BENCH_HOME=$(mktemp -d)
trap 'rm -rf "$BENCH_HOME"' EXIT
export XDG_CONFIG_HOME=$BENCH_HOME/config XDG_DATA_HOME=$BENCH_HOME/data
export XDG_CACHE_HOME=$BENCH_HOME/cache

# bench_fixture NAME — the path of a benchmark clip; returns 1 when it is missing.
bench_fixture() {
    local path=$BENCH_FIXTURES/$1
    if [[ ! -f $path ]]; then
        echo "SKIP  $1: not in $BENCH_FIXTURES (run make bench-fixtures)"
        return 1
    fi
    echo "$path"
}

# calc EXPRESSION — floating-point arithmetic and comparisons (1 true, 0 false).
calc() {
    awk "BEGIN { x = $1; if (x == int(x)) printf \"%d\", x; else printf \"%.3f\", x }"
}

# median VALUE… — the median of numbers.
median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
        if (NR == 0) exit; if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# verdict OK WHAT FIGURE LIMIT — OK is 1 or 0.
verdict() {
    if [[ $1 == 1 ]]; then
        echo "PASS  $2: $3 ($4)"
    else
        echo "FAIL  $2: $3 ($4)"
    fi
}

info() {
    echo "INFO  $1: $2"
}

# The one-minute load average, for the report beside every timed figure.
load_average() {
    cut -d' ' -f1 /proc/loadavg
}
