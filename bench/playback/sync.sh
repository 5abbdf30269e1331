#!/usr/bin/env bash
# sync.sh BUILD — A/V offset on the 10-minute flash-and-beep clip: 10 minutes at 1×, then
# 2 minutes of media at 0.25×, 0.5×, 2× and 4×, sound on SDL's disk driver at real-time pace (the
# tool reads the beeps back from the driver's file). Limits: |mean| ≤ 5 ms and max |offset|
# ≤ 15 ms. Takes about 24 minutes of real time; SYNC_QUICK=1 plays 1 minute and 20 s instead.
# SYNC_RATES="R…" plays only those rates (the 1× run is the long one).
set -uo pipefail
BUILD=${1:?usage: sync.sh BUILD}
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

f=$(bench_fixture flash-beep-10min.mkv) || { echo "$f"; exit 0; }
TAG="[$CORES cores]"
if [[ ${SYNC_QUICK:-0} == 1 ]]; then
    runs=("1 60" "0.25 20" "0.5 20" "2 20" "4 20")
else
    runs=("1 600" "0.25 120" "0.5 120" "2 120" "4 120")
fi
if [[ -n ${SYNC_RATES:-} ]]; then
    chosen=()
    for run in "${runs[@]}"; do
        [[ " $SYNC_RATES " == *" ${run%% *} "* ]] && chosen+=("$run")
    done
    runs=("${chosen[@]}")
fi

for run in "${runs[@]}"; do
    read -r rate seconds <<<"$run"
    echo "== A/V offset at ${rate}×, $seconds media seconds $TAG"
    # The disk driver's real-time pace: an inherited SDL_DISKAUDIODELAY=0 would run the
    # device hundreds of times faster than the display looks.
    line=$(env -u SDL_DISKAUDIODELAY -u SDL_DISKAUDIOFILE SDL_AUDIODRIVER=dummy \
        "$PLAY" --headless --json --sync-probe --rate "$rate" --seconds "$seconds" "$f" \
        2>"$BENCH_HOME/sync.err" | tail -n 1)
    echo "   summary: $line"
    grep '^sync probe' "$BENCH_HOME/sync.err" | sed 's/^/   /'
    mean=$(json_field av_offset_mean_ms <<<"$line")
    max=$(json_field av_offset_max_abs_ms <<<"$line")
    if [[ -z $mean ]]; then
        echo "FAIL  A/V offset ${rate}× $TAG: nothing measured"
        continue
    fi
    verdict "$(calc "$mean >= -5 && $mean <= 5")" "A/V offset mean ${rate}× $TAG" "${mean} ms" "limit ±5 ms"
    verdict "$(calc "$max <= 15")" "A/V offset max ${rate}× $TAG" "${max} ms" "limit 15 ms"
done
