#!/usr/bin/env bash
# peers.sh BUILD [CLIP…] — the player against the programs people would otherwise use, side by
# side: each clip is played in real time, start to end, by
#
#   orvanto-play --headless --json CLIP
#   mpv --no-config --vo=null --ao=null CLIP
#   ffmpeg -re -i CLIP -f null -            (FFmpeg's plain decode, its own thread count)
#
# all three under orvanto-measure, in turns: every turn runs each program once, in an order
# that rotates from turn to turn, so a slow minute of a shared machine falls on all of them
# alike. Printed per program: CPU seconds per media second and peak memory; per turn the
# ratios of the player's CPU time to mpv's and to FFmpeg's; the verdict is the median of the
# per-turn ratios (PEER_RUNS turns, default 5).
#
# Limits: CPU ≤ 0.90 × mpv's; peak memory ≤ mpv's + 60 MB (1080p) / + 150 MB (4K), medians.
# The ratio to FFmpeg and the player's late-dropped frames are reported. CLIPs default to the
# 1080p H.264 and 4K HEVC 10-bit benchmark clips. Run it under `taskset -c 0,1` for the two-
# core figures (bench/run-all.sh does both). Without mpv the mpv figures are skipped.
# PEER_SECONDS=N plays only the first N media seconds of each clip. About 4 minutes per turn
# with the default clips played whole.
set -uo pipefail
BUILD=${1:?usage: peers.sh BUILD [CLIP…]}
shift
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

RUNS=${PEER_RUNS:-5}
LIMIT=${PEER_SECONDS:-}
TAG="[$CORES cores]"
SCRATCH=$BENCH_HOME/peers
mkdir -p "$SCRATCH"
HAVE_MPV=0
command -v mpv >/dev/null && HAVE_MPV=1
if ((!HAVE_MPV)); then
    echo "SKIP  mpv figures $TAG: mpv is not installed"
fi

# Media seconds of a clip (the container's duration).
media_seconds() {
    ffprobe -v error -show_entries format=duration -of default=noprint_wrappers=1:nokey=1 "$1"
}

# run_program WHO CLIP — one measured run; its measure line ends up in $SCRATCH/WHO.err.
run_program() {
    local who=$1 clip=$2 status=0
    case $who in
    orvanto)
        "$MEASURE" "$PLAY" --headless --json ${LIMIT:+--seconds "$LIMIT"} "$clip" >"$SCRATCH/orvanto.out" 2>"$SCRATCH/orvanto.err"
        status=$?
        tail -n 1 "$SCRATCH/orvanto.out" >"$SCRATCH/orvanto.json"
        ;;
    mpv)
        "$MEASURE" mpv --no-config --really-quiet --vo=null --ao=null ${LIMIT:+--end="$LIMIT"} "$clip" \
            </dev/null >/dev/null 2>"$SCRATCH/mpv.err"
        status=$?
        ;;
    ffmpeg)
        "$MEASURE" ffmpeg -hide_banner -nostdin -loglevel error -re ${LIMIT:+-t "$LIMIT"} -i "$clip" -f null - \
            2>"$SCRATCH/ffmpeg.err"
        status=$?
        ;;
    esac
    if ((status != 0)); then
        echo "FAIL  $who on $(basename "$clip") $TAG: exited with $status: $(grep -v '^orvanto-measure' "$SCRATCH/$who.err" | tail -n 2)"
        return 1
    fi
}

# The memory allowance over mpv for a clip: 150 MB from 4K up, 60 MB below.
allowance_for() {
    local height
    height=$(ffprobe -v error -select_streams v:0 -show_entries stream=height -of csv=p=0 "$1")
    if ((${height:-0} >= 2000)); then echo 150; else echo 60; fi
}

compare() { # CLIP
    local clip=$1 name seconds allowance
    name=$(basename "$clip")
    name=${name%.*}
    seconds=$(media_seconds "$clip")
    if [[ -n $LIMIT ]] && (($(calc "$LIMIT < $seconds"))); then
        seconds=$LIMIT
    fi
    allowance=$(allowance_for "$clip")
    local -a programs=(orvanto ffmpeg)
    ((HAVE_MPV)) && programs=(orvanto mpv ffmpeg)
    echo "== $name: ${programs[*]} in turn, $RUNS turns, $seconds media seconds $TAG"
    local -A cpu=() rss=()
    local -a vs_mpv=() vs_ffmpeg=() lates=() mpv_cpu=() mpv_rss=() ff_cpu=() ff_rss=() \
        our_cpu=() our_rss=() mem_over_mpv=()
    local turn i who count=${#programs[@]}
    for ((turn = 0; turn < RUNS; turn++)); do
        for ((i = 0; i < count; i++)); do
            who=${programs[(turn + i) % count]}
            run_program "$who" "$clip" || return
            cpu[$who]=$(measure_field cpu_s "$SCRATCH/$who.err")
            rss[$who]=$(measure_field peak_rss_mb "$SCRATCH/$who.err")
        done
        our_cpu+=("${cpu[orvanto]}")
        our_rss+=("${rss[orvanto]}")
        ff_cpu+=("${cpu[ffmpeg]}")
        ff_rss+=("${rss[ffmpeg]}")
        vs_ffmpeg+=("$(calc "${cpu[orvanto]} / ${cpu[ffmpeg]}")")
        lates+=("$(json_field frames_dropped_late <"$SCRATCH/orvanto.json")")
        local line="   turn $((turn + 1)): orvanto $(calc "${cpu[orvanto]} / $seconds") cpu-s/s ${rss[orvanto]} MB"
        if ((HAVE_MPV)); then
            mpv_cpu+=("${cpu[mpv]}")
            mpv_rss+=("${rss[mpv]}")
            vs_mpv+=("$(calc "${cpu[orvanto]} / ${cpu[mpv]}")")
            mem_over_mpv+=("$(calc "${rss[orvanto]} - ${rss[mpv]}")")
            line+="; mpv $(calc "${cpu[mpv]} / $seconds") cpu-s/s ${rss[mpv]} MB (${vs_mpv[-1]}×)"
        fi
        line+="; ffmpeg $(calc "${cpu[ffmpeg]} / $seconds") cpu-s/s ${rss[ffmpeg]} MB (${vs_ffmpeg[-1]}×)"
        echo "$line; late drops ${lates[-1]}"
    done

    local ours ff late
    ours=$(median "${our_cpu[@]}")
    ff=$(median "${ff_cpu[@]}")
    late=$(printf '%s\n' "${lates[@]}" | sort -g | tail -n 1)
    echo "   medians: orvanto $(calc "$ours / $seconds") cpu-s/s, $(median "${our_rss[@]}") MB;" \
        "ffmpeg $(calc "$ff / $seconds") cpu-s/s, $(median "${ff_rss[@]}") MB"
    if ((HAVE_MPV)); then
        local mpv_med ratio over
        mpv_med=$(median "${mpv_cpu[@]}")
        ratio=$(median "${vs_mpv[@]}")
        over=$(median "${mem_over_mpv[@]}")
        echo "   mpv $(calc "$mpv_med / $seconds") cpu-s/s, $(median "${mpv_rss[@]}") MB"
        verdict "$(calc "$ratio <= 0.90")" "CPU $name vs mpv $TAG" \
            "${ratio}× (median of ${vs_mpv[*]})" "limit 0.90×"
        verdict "$(calc "$over <= $allowance")" "peak memory $name vs mpv $TAG" \
            "mpv + ${over} MB (median of ${mem_over_mpv[*]})" "limit mpv + $allowance MB"
    fi
    info "CPU $name vs ffmpeg decode $TAG" "$(median "${vs_ffmpeg[@]}")× (median of ${vs_ffmpeg[*]})"
    info "late-dropped frames $name $TAG" "$late (worst of $RUNS)"
}

clips=("$@")
if ((${#clips[@]} == 0)); then
    for name in h264-1080p30-60s.mp4 hevc10-2160p30-20s.mkv; do
        if f=$(bench_fixture "$name"); then
            clips+=("$f")
        else
            echo "$f"
        fi
    done
fi
for clip in "${clips[@]}"; do
    compare "$clip"
done
