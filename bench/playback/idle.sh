#!/usr/bin/env bash
# idle.sh BUILD [CLIP] — the cost of a paused player with a file open: orvanto-play plays
# CLIP (default: the 1080p H.264 benchmark clip) until its first picture, pauses, and reports
# the CPU seconds per second its whole process spends over the next IDLE_SECONDS (default
# 10), IDLE_RUNS times (default 3); the verdict is the median.
#
# Limit: 0.01 CPU seconds per second (half of a paused window's whole budget of 0.02, which
# also pays for the window's own drawing).
set -uo pipefail
BUILD=${1:?usage: idle.sh BUILD [CLIP]}
shift
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

RUNS=${IDLE_RUNS:-3}
SECONDS_PAUSED=${IDLE_SECONDS:-10}
TAG="[$CORES cores]"
clip=${1:-}
if [[ -z $clip ]]; then
    clip=$(bench_fixture h264-1080p30-60s.mp4) || {
        echo "$clip"
        exit 0
    }
fi

echo "== paused for $SECONDS_PAUSED s with $(basename "$clip") open, $RUNS runs $TAG"
values=()
for ((i = 0; i < RUNS; i++)); do
    if ! out=$("$PLAY" --headless --json --paused "$SECONDS_PAUSED" "$clip" 2>/dev/null); then
        echo "FAIL  paused player $TAG: orvanto-play --paused failed"
        exit 1
    fi
    values+=("$(tail -n 1 <<<"$out" | json_field paused_cpu_per_second)")
done
echo "   CPU s/s: ${values[*]}"
m=$(median "${values[@]}")
verdict "$(calc "$m <= 0.01")" "paused player, whole process $TAG" "median $m CPU s/s" "limit 0.01"
