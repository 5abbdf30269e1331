#!/usr/bin/env bash
# CPU cost of the statistics overlay: the 1080p clip playing in a 1280x720 window with the
# pointer resting on the control bar (so the controls, and the overlay with them, stay on
# screen), measured with the overlay hidden and then shown, in alternating rounds; the figure is
# the median of the per-round differences (the rounds fit in the 60 s clip). Default appearance,
# Mesa llvmpipe.
# usage: bench/window/stats-overlay-cpu.sh [BUILD]
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/window-common.sh"
ensure_xvfb "$BUILD"
need "$ORVANTO" "$CLIP_1080"
SECONDS_MEASURED=${SECONDS_MEASURED:-7}
ROUNDS=${ROUNDS:-3}

xdotool mousemove 0 0
"$ORVANTO" "$CLIP_1080" & player=$!
win=$(window_of $player)
[[ -n $win ]] || { echo "FAIL statistics overlay cpu: the window did not appear"; stop $player; exit 0; }
xdotool windowsize "$win" 1280 720
sleep 4
# On the control bar: hovering it keeps the controls shown while playing.
xdotool mousemove --window "$win" 640 680
sleep 0.3
xdotool mousemove --window "$win" 642 682
sleep 1

hidden=() shown=() diffs=()
for _ in $(seq "$ROUNDS"); do
    h=$(cpu_rate $player "$SECONDS_MEASURED")
    xdotool key --window "$win" ctrl+alt+i
    sleep 1
    s=$(cpu_rate $player "$SECONDS_MEASURED")
    xdotool key --window "$win" ctrl+alt+i
    sleep 1
    hidden+=("$h") shown+=("$s") diffs+=("$(echo "scale=4; $s - $h" | bc)")
done
stop $player

echo "INFO statistics overlay: hidden ${hidden[*]}, shown ${shown[*]} CPU-s/s"
d=$(printf '%s\n' "${diffs[@]}" | median)
verdict "statistics overlay shown vs hidden while playing 1080p (median of $ROUNDS)" \
    "$d CPU-s/s" "$d <= 0.03" "<= 0.03"
