#!/usr/bin/env bash
# cpu-memory.sh BUILD — CPU time, peak memory and late-dropped frames of real-time playback at
# 1×, against FFmpeg doing the same work in real time (decode at native pace, the sound
# converted to float stereo; planar 4:2:0 pictures go to the display as decoded, so neither
# side converts them):
#
#   ffmpeg -threads N -re -i F -af aformat=sample_fmts=flt:channel_layouts=stereo -f null -
#
# with N the player's decoder thread count. Both run under orvanto-measure, taking turns
# CPU_RUNS times (default 3); the verdict is the median of the turns' CPU ratios.
# Limits: player CPU ≤ 1.10 × FFmpeg's; peak memory ≤ FFmpeg's + 100 MB (1080p) or + 350 MB
# (4K 10-bit); no late-dropped frames at 1× for 1080p30 on 2 cores (run this script under
# `taskset -c 0,1`; on more cores the figure is reported). Also reports late drops for 4K
# at 2×. Takes about 8 minutes (real time) with three turns.
set -uo pipefail
BUILD=${1:?usage: cpu-memory.sh BUILD}
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

RUNS=${CPU_RUNS:-3}
TAG="[$CORES cores]"
SCRATCH=$BENCH_HOME/runs
mkdir -p "$SCRATCH"

# player_run NAME RATE FILE — plays FILE at RATE under orvanto-measure; leaves the JSON line
# in $SCRATCH/NAME.json and the measure line in $SCRATCH/NAME.err.
player_run() {
    "$MEASURE" "$PLAY" --headless --json --rate "$2" "$3" >"$SCRATCH/$1.out" 2>"$SCRATCH/$1.err"
    local status=$?
    tail -n 1 "$SCRATCH/$1.out" >"$SCRATCH/$1.json"
    if ((status != 0)); then
        echo "FAIL  $1 $TAG: orvanto-play exited with $status: $(grep -v '^orvanto-measure' "$SCRATCH/$1.err" | tail -n 3)"
        return 1
    fi
}

ffmpeg_run() { # NAME FILE
    if ! "$MEASURE" ffmpeg -hide_banner -nostdin -loglevel error -threads "$THREADS" -re \
        -i "$2" -af aformat=sample_fmts=flt:channel_layouts=stereo \
        -f null - 2>"$SCRATCH/$1-ffmpeg.err"; then
        echo "FAIL  $1 $TAG: ffmpeg baseline failed: $(tail -n 3 "$SCRATCH/$1-ffmpeg.err")"
        return 1
    fi
}

# The CPU time of one run on a shared virtual machine varies by up to ±10 % from run to run,
# and the machine's pace drifts over minutes, so the two programs take turns RUNS times and
# the verdict is the median of the turns' ratios (each ratio from runs made back to back).
compare() { # NAME FILE MEMORY_ALLOWANCE_MB
    local name=$1 file=$2 allowance=$3
    # Matched to the threads the player plays on, which is what most of a run decodes with.
    THREADS=$(playing_threads "$file")
    echo "== $name: ffmpeg baseline and orvanto-play in turn, $RUNS times, 1×, $THREADS decoder threads $TAG"
    local -a ff_cpus=() ff_rsss=() cpus=() rsss=() lates=() ratios=()
    local i
    for ((i = 1; i <= RUNS; i++)); do
        ffmpeg_run "$name" "$file" || return
        player_run "$name" 1 "$file" || return
        ff_cpus+=("$(measure_field cpu_s "$SCRATCH/$name-ffmpeg.err")")
        ff_rsss+=("$(measure_field peak_rss_mb "$SCRATCH/$name-ffmpeg.err")")
        cpus+=("$(measure_field cpu_s "$SCRATCH/$name.err")")
        rsss+=("$(measure_field peak_rss_mb "$SCRATCH/$name.err")")
        lates+=("$(json_field frames_dropped_late <"$SCRATCH/$name.json")")
        ratios+=("$(calc "${cpus[-1]} / ${ff_cpus[-1]}")")
        echo "   run $i: ffmpeg cpu ${ff_cpus[-1]} s, peak ${ff_rsss[-1]} MB; orvanto-play cpu ${cpus[-1]} s (${ratios[-1]}×), peak ${rsss[-1]} MB, summary $(cat "$SCRATCH/$name.json")"
    done

    local ff_cpu ff_rss ours_cpu ours_rss late ratio
    ff_cpu=$(median "${ff_cpus[@]}")
    ff_rss=$(median "${ff_rsss[@]}")
    ours_cpu=$(median "${cpus[@]}")
    ours_rss=$(median "${rsss[@]}")
    late=$(printf '%s\n' "${lates[@]}" | sort -g | tail -n 1) # the worst run
    ratio=$(median "${ratios[@]}")
    verdict "$(calc "$ratio <= 1.10")" "CPU $name 1× $TAG" \
        "${ratio}× FFmpeg (median of ${ratios[*]}; median times ${ours_cpu} s vs ${ff_cpu} s)" "limit 1.10×"
    verdict "$(calc "$ours_rss <= $ff_rss + $allowance")" "peak memory $name $TAG" \
        "${ours_rss} MB, FFmpeg ${ff_rss} MB + $(calc "$ours_rss - $ff_rss") MB (medians)" "limit FFmpeg + ${allowance} MB"
    if [[ $name == h264-1080p30 && $CORES -le 2 ]]; then
        verdict "$(calc "$late == 0")" "late-dropped frames $name 1× $TAG" "$late (worst of $RUNS)" "limit 0"
    else
        info "late-dropped frames $name 1× $TAG" "$late (worst of $RUNS)"
    fi
}

if f=$(bench_fixture h264-1080p30-60s.mp4); then
    compare h264-1080p30 "$f" 100
else
    echo "$f"
fi
if f=$(bench_fixture hevc10-2160p30-20s.mkv); then
    compare hevc10-2160p30 "$f" 350
    echo "== hevc10-2160p30: orvanto-play at 2× $TAG"
    if player_run hevc10-2160p30-2x 2 "$f"; then
        info "late-dropped frames hevc10-2160p30 2× $TAG" \
            "$(json_field frames_dropped_late <"$SCRATCH/hevc10-2160p30-2x.json") (CPU $(measure_field cpu_s "$SCRATCH/hevc10-2160p30-2x.err") s, peak $(measure_field peak_rss_mb "$SCRATCH/hevc10-2160p30-2x.err") MB)"
    fi
else
    echo "$f"
fi
