#!/usr/bin/env bash
# Scrubbing the 1080p clip in a 1280×720 window: the pointer is pressed on the position bar
# and moved every 16 ms across it for 3 s, then held still. Measured: from the pointer's
# last move to the first presented picture of the position it stopped at (the last scrubbing
# seek's target, within the clip's keyframe interval, as an imprecise seek shows it); the
# median over RUNS (5) drags, alternately rightwards and leftwards. Target: 250 ms. The
# release then seeks precisely: reported as information.
# usage: bench/window/scrub-latency.sh [BUILD]
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/window-common.sh"
ensure_xvfb "$BUILD"
need "$ORVANTO" "$CLIP_1080"
RUNS=${RUNS:-5}
KEYFRAME_INTERVAL=${KEYFRAME_INTERVAL:-2.0} # seconds, as make-bench-fixtures.sh encodes it
export ORVANTO_TIMING=1
LOG=$BENCH_HOME/scrub.log

now_ms() { date +%s%3N; }

load_start=$(load_average)
"$ORVANTO" "$CLIP_1080" 2>"$LOG" & player=$!
win=$(window_of $player)
[[ -n $win ]] || { echo "FAIL  scrub latency: the window did not appear"; stop $player; exit 0; }
wait_for_mark first-picture "$LOG" || true
xdotool windowsize "$win" 1280 720
xdotool windowmove "$win" 0 0
sleep 2
xdotool mousemove --window "$win" 640 360 # the controls come up
sleep 1
bar=$(awk '$2 == "scrubber" {x = $4; y = $5; w = $6; h = $7} END {if (w) print x, y + int(h / 2), w}' "$LOG")
[[ -n $bar ]] || { echo "FAIL  scrub latency: the position bar was not found"; stop $player; exit 0; }
read -r bx by bw <<<"$bar"
eval "$(xdotool getwindowgeometry --shell "$win")" # X, Y: the window on the screen
left=$((X + bx + 4))
right=$((X + bx + bw - 4))
y=$((Y + by))
steps=$((3000 / 16))

follows=()
settles=()
for run in $(seq "$RUNS"); do
    if ((run % 2)); then from=$left to=$right; else from=$right to=$left; fi
    # One xdotool call for the whole drag: a move every 16 ms without a process per move.
    moves=()
    for i in $(seq "$steps"); do
        moves+=(mousemove $((from + (to - from) * i / steps)) "$y" sleep 0.016)
    done
    xdotool mousemove "$from" "$y"
    sleep 0.3
    xdotool mousedown 1
    xdotool "${moves[@]}"
    stopped=$(now_ms)
    sleep 1.5
    released=$(now_ms)
    xdotool mouseup 1
    sleep 1.5
    # The last scrubbing seek sent before the release, and the first picture near its target
    # presented after it was sent.
    read -r seek_at target < <(awk -v r="$released" '$2 == "seek" && $3 < r {t = $3; s = $4} END {print t, s}' "$LOG")
    shown=$(awk -v after="$seek_at" -v s="$target" -v k="$KEYFRAME_INTERVAL" \
        '$2 == "picture" && $3 >= after && ($4 - s <= 0.05 && s - $4 <= k + 0.05) {print $3; exit}' "$LOG")
    if [[ -n $shown ]]; then
        delay=$((shown - stopped))
        ((delay < 0)) && delay=0
        follows+=("$delay")
    fi
    # The precise seek of the release: the first picture within a frame of its target.
    read -r commit_at commit < <(awk -v r="$released" '$2 == "seek" && $3 >= r {print $3, $4; exit}' "$LOG")
    if [[ -n ${commit_at:-} ]]; then
        done_at=$(awk -v after="$commit_at" -v s="$commit" \
            '$2 == "picture" && $3 >= after && ($4 - s <= 0.05 && s - $4 <= 0.05) {print $3; exit}' "$LOG")
        [[ -n $done_at ]] && settles+=($((done_at - released)))
    fi
    sleep 1
done
stop $player
[[ -n ${SCRUB_LOG:-} ]] && cp "$LOG" "$SCRUB_LOG"
load="load average $load_start at start, $(load_average) at end"

if ((${#follows[@]})); then
    m=$(median "${follows[@]}")
    verdict "$(calc "$m <= 250")" "scrub: picture follows the stopped pointer (median of ${#follows[@]})" \
        "$m ms (runs: ${follows[*]}; $load)" "<= 250 ms"
else
    echo "FAIL  scrub: no picture of the stopped position was presented"
fi
if ((${#settles[@]})); then
    info "scrub: release -> precise picture (median of ${#settles[@]})" \
        "$(median "${settles[@]}") ms (runs: ${settles[*]})"
fi
