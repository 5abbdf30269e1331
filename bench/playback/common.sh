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

# decoder_threads CLIP — the decoder's thread count for CLIP, worked out as the player does:
# one per two 1080p30 of pixels (rounded up), at least two, at most six or the cores this process
# may run on (nproc follows taskset and cpusets).
decoder_threads() {
    local most wanted
    most=$(nproc)
    ((most < 1)) && most=1
    ((most > 6)) && most=6
    wanted=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height,avg_frame_rate \
        -of csv=p=0 "$1" | awk -F, '{ split($3, r, "/"); fps = r[2] > 0 ? r[1] / r[2] : 0;
            if ($1 <= 0 || $2 <= 0 || fps <= 0) { print 0; exit }
            x = $1 * $2 * fps / (2 * 1920 * 1080 * 30); n = int(x); if (n < x) n++; print n }')
    if ((${wanted:-0} <= 0)); then
        echo "$most"
        return
    fi
    ((wanted < 2)) && wanted=2
    ((wanted > most)) && wanted=$most
    echo "$wanted"
}

# playing_threads CLIP — the threads the player plays CLIP on once it has caught up: its
# steady decoder's, one per 1080p60 of pixels (rounded up), at least one, at most
# decoder_threads (as many: it keeps the one decoder).
playing_threads() {
    local most wanted
    most=$(decoder_threads "$1")
    wanted=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height,avg_frame_rate \
        -of csv=p=0 "$1" | awk -F, '{ split($3, r, "/"); fps = r[2] > 0 ? r[1] / r[2] : 0;
            if ($1 <= 0 || $2 <= 0 || fps <= 0) { print 0; exit }
            x = $1 * $2 * fps / (1920 * 1080 * 60); n = int(x); if (n < x) n++; print n }')
    if ((${wanted:-0} <= 0 || wanted > most)); then
        echo "$most"
        return
    fi
    echo "$wanted"
}

# json_field KEY < line — a number from the tool's one-line JSON summary; empty when absent.
json_field() {
    grep -o "\"$1\":[-0-9.eE+]*" | head -n 1 | cut -d: -f2
}

# measure_field KEY FILE — a figure from orvanto-measure's line in FILE.
measure_field() {
    grep -o "orvanto-measure: .*" "$2" | tail -n 1 | grep -o "$1=[-0-9.]*" | cut -d= -f2
}

