#!/usr/bin/env bash
# CPU of the player window, under the private X server with llvmpipe:
#   hidden   playing the 1080p30 H.264 clip for 30 s in a 1280×720 window with the controls
#            hidden, against mpv (software OpenGL output, same geometry) and orvanto-play
#            --headless on the same file in the same run; late-dropped pictures counted;
#   shown    the same with the pointer resting on the control bar (the controls stay up and
#            redraw their time labels and position bar while playing): at most 0.05 CPU-s/s
#            above `hidden`;
#   paused   paused for 10 s with the controls shown and the pointer still: below 0.02.
# usage: bench/window/window-cpu.sh [BUILD]
# SECONDS_MEASURED (30) shortens the playing runs; ORVANTO_PEERS=0 leaves mpv and the
# headless player out; CLIP=FILE measures another file (the 4K HDR10 clip: SECONDS_MEASURED=8,
# as it lasts 20 s).
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/window-common.sh"
ensure_xvfb "$BUILD"
CLIP=${CLIP:-$CLIP_1080}
need "$ORVANTO" "$PLAY" "$CLIP"
SECONDS_MEASURED=${SECONDS_MEASURED:-30}
export ORVANTO_TIMING=1
LOG=$BENCH_HOME/window.log

# Pictures dropped late so far, from the last `picture` mark.
dropped_so_far() { awk '$2 == "picture" {n = $5} END {print n + 0}' "$LOG"; }

load_start=$(load_average)
xdotool mousemove 0 0
"$ORVANTO" "$CLIP" 2>"$LOG" & player=$!
win=$(window_of $player)
[[ -n $win ]] || { echo "FAIL  window cpu: the window did not appear"; stop $player; exit 0; }
wait_for_mark first-picture "$LOG"
xdotool windowsize "$win" 1280 720 # after the window fitted itself to the video
sleep 4 # the controls hide after 2.5 s without activity
drops_before=$(dropped_so_far)
hidden_cpu=$(cpu_rate $player "$SECONDS_MEASURED")
hidden_drops=$(($(dropped_so_far) - drops_before))

# The pointer resting on the control bar's panel, just above the position bar, keeps the
# controls up while playing.
bar=$(awk '$2 == "scrubber" {x = $4; y = $5; w = $6} END {if (w) print int(x + w / 2), y - 6}' "$LOG")
shown_cpu=""
if [[ -n $bar ]]; then
    read -r bx by <<<"$bar"
    xdotool mousemove --window "$win" "$bx" "$by"
    sleep 3
    shown_cpu=$(cpu_rate $player "$SECONDS_MEASURED")
fi

# Paused, controls shown, pointer resting inside the window. The key goes through the
# focused window, as a user's does.
xdotool mousemove --window "$win" 640 360
xdotool windowactivate --sync "$win" 2>/dev/null || true
xdotool key space
sleep 1
xdotool mousemove --window "$win" 650 365
sleep 1
pictures_before=$(grep -c ' picture ' "$LOG" || true)
paused_cpu=$(cpu_rate $player 10)
pictures_paused=$(($(grep -c ' picture ' "$LOG" || true) - pictures_before))
stop $player

peer_cpu=""
headless_cpu=""
if [[ ${ORVANTO_PEERS:-1} != 0 ]]; then
    if command -v mpv >/dev/null; then
        mpv --no-config --vo=gpu --gpu-sw --hwdec=no --geometry=1280x720 --really-quiet \
            "$CLIP" & peer=$!
        sleep 5
        peer_cpu=$(cpu_rate $peer "$SECONDS_MEASURED")
        stop $peer
    fi
    "$PLAY" --headless --seconds $((SECONDS_MEASURED + 10)) "$CLIP" >/dev/null & headless=$!
    sleep 5
    headless_cpu=$(cpu_rate $headless "$SECONDS_MEASURED")
    stop $headless
fi
load="load average $load_start at start, $(load_average) at end"

info "window playing $(basename "$CLIP"), 1280x720, controls hidden" "$hidden_cpu CPU-s/s ($load)"
verdict "$(calc "$hidden_drops == 0")" "window playing $(basename "$CLIP"): late-dropped pictures" \
    "$hidden_drops" "0"
if [[ -n $peer_cpu ]] && (($(calc "$peer_cpu > 0"))); then
    ratio=$(calc "$hidden_cpu / $peer_cpu")
    verdict "$(calc "$ratio <= 0.5")" "window vs mpv --vo=gpu --gpu-sw CPU" \
        "${ratio}x ($hidden_cpu / $peer_cpu)" "<= 0.5x"
else
    echo "SKIP  window vs mpv CPU: mpv not run"
fi
if [[ -n $headless_cpu ]] && (($(calc "$headless_cpu > 0"))); then
    info "window vs orvanto-play --headless CPU" \
        "$(calc "$hidden_cpu / $headless_cpu")x ($hidden_cpu / $headless_cpu)"
fi
if [[ -n $shown_cpu ]]; then
    extra=$(calc "$shown_cpu - $hidden_cpu")
    verdict "$(calc "$extra <= 0.05")" "window playing with the control bar shown, above hidden" \
        "$extra CPU-s/s ($shown_cpu - $hidden_cpu)" "<= 0.05"
else
    echo "FAIL  window playing with the control bar shown: the position bar was not found"
fi
if ((pictures_paused > 0)); then
    echo "FAIL  window paused 10 s: the player did not pause ($pictures_paused pictures shown)"
else
    verdict "$(calc "$paused_cpu < 0.02")" "window paused 10 s, controls shown" \
        "$paused_cpu CPU-s/s" "< 0.02"
fi
