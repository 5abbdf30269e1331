# Shared by the playback benchmarks; sourced, not run. The caller sets BUILD (the build folder).
#
# Every figure a script judges is printed as one verdict line, which bench/run-all.sh collects:
#   PASS  <what>: <figure> (<limit>)
#   FAIL  <what>: <figure> (<limit>)
#   INFO  <what>: <figure>
#   SKIP  <what>: <reason>

BIN=$BUILD/bin
PLAY=$BIN/orvanto-play
MEASURE=$BIN/orvanto-measure
BENCH_FIXTURES=${BENCH_FIXTURES:-$BUILD/bench-fixtures}
CORES=$(nproc)

for tool in "$PLAY" "$MEASURE"; do
    if [[ ! -x $tool ]]; then
        echo "ERROR $(basename "$tool") is not built in $BIN (build the project first)" >&2
        exit 1
    fi
done

# Headless sound that keeps real time (the player's clock follows the device) unless the
# caller chose a driver.
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# Keep the player's settings and library out of the user's folders.
BENCH_HOME=$(mktemp -d)
trap 'rm -rf "$BENCH_HOME"' EXIT
export XDG_CONFIG_HOME=$BENCH_HOME/config XDG_DATA_HOME=$BENCH_HOME/data
export XDG_CACHE_HOME=$BENCH_HOME/cache

# decoder_threads CLIP — the decoder's thread count for CLIP, worked out as the player does:
# one per 1080p30 of pixels (rounded up), at least two, at most six or the cores this process
# may run on (nproc follows taskset and cpusets).
decoder_threads() {
    local most wanted
    most=$(nproc)
    ((most < 1)) && most=1
    ((most > 6)) && most=6
    wanted=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height,avg_frame_rate \
        -of csv=p=0 "$1" | awk -F, '{ split($3, r, "/"); fps = r[2] > 0 ? r[1] / r[2] : 0;
            if ($1 <= 0 || $2 <= 0 || fps <= 0) { print 0; exit }
            x = $1 * $2 * fps / (1920 * 1080 * 30); n = int(x); if (n < x) n++; print n }')
    if ((${wanted:-0} <= 0)); then
        echo "$most"
        return
    fi
    ((wanted < 2)) && wanted=2
    ((wanted > most)) && wanted=$most
    echo "$wanted"
}

# bench_fixture NAME — the path of a benchmark clip; returns 1 when it is missing.
bench_fixture() {
    local path=$BENCH_FIXTURES/$1
    if [[ ! -f $path ]]; then
        echo "SKIP  $1: not in $BENCH_FIXTURES (run make bench-fixtures)"
        return 1
    fi
    echo "$path"
}

# json_field KEY < line — a number from the tool's one-line JSON summary; empty when absent.
json_field() {
    grep -o "\"$1\":[-0-9.eE+]*" | head -n 1 | cut -d: -f2
}

# measure_field KEY FILE — a figure from orvanto-measure's line in FILE.
measure_field() {
    grep -o "orvanto-measure: .*" "$2" | tail -n 1 | grep -o "$1=[-0-9.]*" | cut -d= -f2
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
