#!/usr/bin/env bash
# memory-iconified.sh [BUILD_DIR] [FILE]
#
# Resident memory of the player (the real controller and engine, through
# BUILD_DIR/bin/video-memory-probe) while it plays a 4K file that nobody watches, twice:
#   iconified  - a window with the video item, minimised by the window manager (openbox);
#   no-drawer  - render targets that nothing draws (no window, no video item).
# Each run starts playing, waits 5 s for the pipeline to fill, iconifies the window, waits 5 s
# more and then samples VmRSS every 5 s for 60 s (the file restarts at its end). Prints the growth from the first sample to
# the largest later one; the target is below 20 MB. Without FILE a 75 s 3840x2160 H.264 clip
# is made once in BUILD_DIR/bench-fixtures. Runs on a private X server through
# tests/window/run-under-xvfb.sh.
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
FILE=${2:-}
SECONDS_HIDDEN=${ORVANTO_BENCH_SECONDS:-60}
LIMIT_KB=$((20 * 1024))

if [[ -z $FILE ]]; then
    mkdir -p "$BUILD/bench-fixtures"
    FILE=$BUILD/bench-fixtures/memory-4k-75s.mp4
    if [[ ! -s $FILE ]]; then
        echo "making $FILE (once)..." >&2
        ffmpeg -hide_banner -nostdin -loglevel error -y \
            -f lavfi -i "testsrc2=size=3840x2160:rate=30:duration=75" \
            -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=75" \
            -c:v libx264 -preset ultrafast -threads 4 -g 60 -pix_fmt yuv420p -c:a aac "$FILE.tmp.mp4"
        mv "$FILE.tmp.mp4" "$FILE"
    fi
fi

if [[ -z ${DISPLAY:-} || -z ${ORVANTO_UNDER_XVFB:-} ]]; then
    exec env ORVANTO_UNDER_XVFB=1 "$ROOT/tests/window/run-under-xvfb.sh" "$0" "$BUILD" "$FILE"
fi

HOME_DIR=$(mktemp -d)
trap 'rm -rf "$HOME_DIR"' EXIT
export XDG_CONFIG_HOME=$HOME_DIR/config XDG_DATA_HOME=$HOME_DIR/data XDG_CACHE_HOME=$HOME_DIR/cache
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }

measure() { # mode: iconified | no-drawer
    local mode=$1 pid window first peak now flags=()
    [[ $mode == no-drawer ]] && flags=(--no-drawer)
    "$BUILD/bin/video-memory-probe" "$FILE" "${flags[@]}" >"$HOME_DIR/$mode.log" 2>&1 &
    pid=$!
    for _ in $(seq 300); do
        grep -q '^playing' "$HOME_DIR/$mode.log" && break
        sleep 0.1
    done
    sleep 5
    if [[ $mode == iconified ]]; then
        window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
        xdotool windowminimize "$window"
    fi
    sleep 5
    first=$(rss_kb "$pid")
    peak=$first
    for _ in $(seq $((SECONDS_HIDDEN / 5))); do
        sleep 5
        now=$(rss_kb "$pid")
        ((now > peak)) && peak=$now
    done
    kill -KILL "$pid" # SDL turns SIGTERM into a quit event nobody reads here
    wait "$pid" 2>/dev/null || true
    local growth=$((peak - first))
    local verdict=ok
    ((growth >= LIMIT_KB)) && verdict=OVER
    printf '%-10s RSS %6d MB at start, %6d MB peak: growth %6.1f MB over %d s (limit 20 MB) %s\n' \
        "$mode" $((first / 1024)) $((peak / 1024)) "$(echo "$growth / 1024" | bc -l)" \
        "$SECONDS_HIDDEN" "$verdict"
    [[ $verdict == ok ]]
}

status=0
measure iconified || status=1
measure no-drawer || status=1
exit $status
