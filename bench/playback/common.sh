# Shared by the playback benchmarks; sourced, not run. The caller sets BUILD (the build folder).
# The verdict lines and helpers common to every benchmark come from bench/common.sh.

source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"

BIN=$BUILD/bin
PLAY=$BIN/orvanto-play
MEASURE=$BIN/orvanto-measure
CORES=$(nproc)

for tool in "$PLAY" "$MEASURE"; do
    if [[ ! -x $tool ]]; then
        echo "ERROR $(basename "$tool") is not built in $BIN (build the project first)" >&2
        exit 1
    fi
done

# The decoder's thread count, worked out as the player does: the cores this process may run
# on (nproc follows taskset and cpusets), 1 to 8.
decoder_threads() {
    local n
    n=$(nproc)
    ((n < 1)) && n=1
    ((n > 8)) && n=8
    echo "$n"
}

# json_field KEY < line — a number from the tool's one-line JSON summary; empty when absent.
json_field() {
    grep -o "\"$1\":[-0-9.eE+]*" | head -n 1 | cut -d: -f2
}

# measure_field KEY FILE — a figure from orvanto-measure's line in FILE.
measure_field() {
    grep -o "orvanto-measure: .*" "$2" | tail -n 1 | grep -o "$1=[-0-9.]*" | cut -d= -f2
}

