#!/usr/bin/env bash
# latency.sh BUILD — time from `open` to the first picture shown, and seek latency, on the
# local 1080p H.264 clip (key frame every 2 s). Limits: first picture median ≤ 120 ms over
# 11 opens; precise seek (random targets, so on average half a GOP of decoding) median
# ≤ 200 ms; fast seek median ≤ 80 ms, over 20 seeks of each kind while playing. The 95th
# percentiles are reported. Takes about half a minute.
set -uo pipefail
BUILD=${1:?usage: latency.sh BUILD}
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

OPENS=${LATENCY_OPENS:-11}
SEEKS=${LATENCY_SEEKS:-20}
TAG="[$CORES cores]"

f=$(bench_fixture h264-1080p30-60s.mp4) || { echo "$f"; exit 0; }

echo "== first picture: $OPENS opens of $(basename "$f") $TAG"
values=()
for ((i = 0; i < OPENS; i++)); do
    line=$("$PLAY" --headless --json --seconds 0.3 "$f" 2>/dev/null | tail -n 1)
    value=$(json_field first_picture_ms <<<"$line")
    if [[ -n $value ]]; then
        values+=("$value")
    fi
done
echo "   first_picture_ms: ${values[*]:-none}"
if ((${#values[@]} == 0)); then
    echo "FAIL  first picture $TAG: no run showed a picture"
else
    m=$(median "${values[@]}")
    verdict "$(calc "$m <= 120")" "first picture, 1080p $TAG" "median ${m} ms" "limit 120 ms"
fi

# Context for the figure above: the ffmpeg tool opening the same file and decoding its first
# picture with the same thread count, as whole-process wall time (process start included).
echo "== ffmpeg baseline: open and decode the first picture, $OPENS runs $TAG"
values=()
for ((i = 0; i < OPENS; i++)); do
    "$MEASURE" ffmpeg -hide_banner -nostdin -loglevel error -threads "$(decoder_threads "$f")" \
        -i "$f" -frames:v 1 -f null - 2>"$BENCH_HOME/ff.err"
    values+=("$(calc "$(measure_field wall_s "$BENCH_HOME/ff.err") * 1000")")
done
echo "   wall ms: ${values[*]}"
info "ffmpeg open + first picture, 1080p $TAG" "median $(median "${values[@]}") ms (whole process)"

echo "== seeks: $SEEKS precise and $SEEKS fast, random targets, while playing $TAG"
line=$("$PLAY" --headless --json --seek-probe "$SEEKS" "$f" 2>"$BENCH_HOME/seek.err" | tail -n 1)
echo "   summary: $line"
grep -v -e '^ALSA' -e 'play stream' "$BENCH_HOME/seek.err" | sed 's/^/   /'
pm=$(json_field seek_precise_median_ms <<<"$line")
pp=$(json_field seek_precise_p95_ms <<<"$line")
fm=$(json_field seek_fast_median_ms <<<"$line")
fp=$(json_field seek_fast_p95_ms <<<"$line")
if [[ -z $pm || -z $fm ]]; then
    echo "FAIL  seek latency $TAG: the seek probe measured nothing"
    exit 0
fi
verdict "$(calc "$pm <= 200")" "precise seek mid-GOP, 1080p $TAG" "median ${pm} ms, p95 ${pp} ms" "limit 200 ms"
verdict "$(calc "$fm <= 80")" "fast seek, 1080p $TAG" "median ${fm} ms, p95 ${fp} ms" "limit 80 ms"
