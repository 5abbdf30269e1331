#!/usr/bin/env bash
# CPU cost of the statistics overlay: the 1080p clip playing in a 1280x720 window with the
# pointer resting on the control bar (so the controls, and the overlay with them, stay on
# screen), measured with the overlay hidden and then shown, in alternating rounds; the figure is
# the median of the per-round differences (the rounds fit in the 60 s clip). Default appearance,
# Mesa llvmpipe. The verdict counts the threads the overlay can cost anything on: every thread
# but the playback engine's and its decoders' (named app.orvanto.eng), whose work is the same
# either way and whose run-to-run swing (±5 % of 0.2 CPU-s/s) is as large as the limit. The
# whole process's difference is printed beside it.
# usage: bench/window/stats-overlay-cpu.sh [BUILD]
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/window-common.sh"
ensure_xvfb "$BUILD"
need "$ORVANTO" "$CLIP_1080"
SECONDS_MEASURED=${SECONDS_MEASURED:-7}
ROUNDS=${ROUNDS:-3}

load_start=$(load_average)
xdotool mousemove 0 0
"$ORVANTO" "$CLIP_1080" & player=$!
win=$(window_of $player)
[[ -n $win ]] || { verdict 0 "statistics overlay cpu" "the window did not appear" "<= 0.03"; stop $player; exit 0; }
xdotool windowsize "$win" 1280 720
sleep 4
# On the control bar: hovering it keeps the controls shown while playing.
xdotool mousemove --window "$win" 640 680
sleep 0.3
xdotool mousemove --window "$win" 642 682
sleep 1

# rates SECONDS — "whole window": CPU seconds per second of the whole process and of its
# threads but the engine's, over the same SECONDS.
rates() {
    local a aw b bw
    a=$(cpu_seconds $player)
    aw=$(cpu_seconds_except $player app.orvanto.eng)
    sleep "$1"
    b=$(cpu_seconds $player)
    bw=$(cpu_seconds_except $player app.orvanto.eng)
    echo "$(calc "($b - $a) / $1") $(calc "($bw - $aw) / $1")"
}

hidden=() shown=() diffs=() whole_diffs=()
for _ in $(seq "$ROUNDS"); do
    read -r h hw <<<"$(rates "$SECONDS_MEASURED")"
    xdotool key --window "$win" ctrl+alt+i
    sleep 1
    read -r s sw <<<"$(rates "$SECONDS_MEASURED")"
    xdotool key --window "$win" ctrl+alt+i
    sleep 1
    hidden+=("$hw") shown+=("$sw") diffs+=("$(calc "$sw - $hw")")
    whole_diffs+=("$(calc "$s - $h")")
done
stop $player

load="load average $load_start at start, $(load_average) at end"
info "statistics overlay, window threads CPU-s/s" "hidden ${hidden[*]}, shown ${shown[*]} ($load)"
info "statistics overlay, whole process shown - hidden" \
    "$(median "${whole_diffs[@]}") CPU-s/s (rounds ${whole_diffs[*]})"
d=$(median "${diffs[@]}")
verdict "$(calc "$d <= 0.03")" \
    "statistics overlay shown vs hidden while playing 1080p (median of $ROUNDS, window threads)" \
    "$d CPU-s/s (rounds ${diffs[*]})" "<= 0.03"
