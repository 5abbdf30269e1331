#!/usr/bin/env bash
# CPU of the player window: playing the 1080p30 H.264 clip for 30 s in a 1280×720 window with
# the controls hidden, against mpv (software OpenGL output, same geometry) and against
# orvanto-play --headless on the same file in the same run; then paused for 10 s with the
# controls shown and the pointer still.
# usage: bench/window/window-cpu.sh [BUILD]
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/window-common.sh"
ensure_xvfb "$BUILD"
need "$ORVANTO" "$PLAY" "$CLIP_1080"
SECONDS_MEASURED=${SECONDS_MEASURED:-30}

xdotool mousemove 0 0
"$ORVANTO" "$CLIP_1080" & player=$!
win=$(window_of $player)
[[ -n $win ]] || { echo "FAIL window cpu: the window did not appear"; stop $player; exit 0; }
xdotool windowsize "$win" 1280 720
sleep 5 # opening, and the controls hide after 2.5 s without activity
window_cpu=$(cpu_rate $player "$SECONDS_MEASURED")

# Paused, controls shown, pointer resting inside the window.
xdotool mousemove --window "$win" 640 360
xdotool key --window "$win" space
sleep 1
xdotool mousemove --window "$win" 650 365
sleep 1
paused_cpu=$(cpu_rate $player 10)
stop $player

peer_cpu=""
if command -v mpv >/dev/null; then
    mpv --no-config --vo=gpu --gpu-sw --hwdec=no --geometry=1280x720 --really-quiet \
        "$CLIP_1080" & peer=$!
    sleep 5
    peer_cpu=$(cpu_rate $peer "$SECONDS_MEASURED")
    stop $peer
fi

"$PLAY" --headless --seconds $((SECONDS_MEASURED + 10)) "$CLIP_1080" >/dev/null & headless=$!
sleep 5
headless_cpu=$(cpu_rate $headless "$SECONDS_MEASURED")
stop $headless

echo "INFO window playing 1080p, 1280x720, controls hidden: $window_cpu CPU-s/s"
if [[ -n $peer_cpu ]] && (($(echo "$peer_cpu > 0" | bc))); then
    ratio=$(echo "scale=3; $window_cpu / $peer_cpu" | bc)
    verdict "window vs mpv --vo=gpu --gpu-sw CPU" "${ratio}x ($window_cpu / $peer_cpu)" \
        "$ratio <= 0.5" "<= 0.5x"
else
    echo "SKIP window vs mpv CPU: mpv not available"
fi
if (($(echo "$headless_cpu > 0" | bc))); then
    echo "INFO window vs orvanto-play --headless CPU: $(echo "scale=3; $window_cpu / $headless_cpu" | bc)x ($window_cpu / $headless_cpu)"
fi
verdict "window paused 10 s, controls shown" "$paused_cpu CPU-s/s" "$paused_cpu < 0.02" "< 0.02"
