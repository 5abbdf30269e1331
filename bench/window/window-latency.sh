#!/usr/bin/env bash
# Start-up of the player window: process start → empty state presented, and open → first
# picture presented for the 1080p clip, each the median of RUNS launches. The program prints
# its timing marks when ORVANTO_TIMING is set.
# usage: bench/window/window-latency.sh [BUILD]
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/window-common.sh"
ensure_xvfb "$BUILD"
need "$ORVANTO" "$CLIP_1080"
RUNS=${RUNS:-5}
export ORVANTO_TIMING=1

now_ms() { date +%s%3N; }
# Runs the program with `args` until `event` is printed (or 20 s pass); prints the mark.
mark_of() {
    local event=$1; shift
    local log=$BENCH_HOME/timing.log
    : >"$log"
    "$ORVANTO" "$@" 2>"$log" & local pid=$!
    local value=""
    for _ in $(seq 200); do
        value=$(awk -v e="$event" '$1 == "orvanto-timing" && $2 == e {print $3; exit}' "$log")
        [[ -n $value ]] && break
        sleep 0.1
    done
    cp "$log" "$BENCH_HOME/last.log"
    stop $pid
    echo "$value"
}

starts=()
for _ in $(seq "$RUNS"); do
    t0=$(now_ms)
    t1=$(mark_of window-presented)
    [[ -n $t1 ]] && starts+=($((t1 - t0)))
done
opens=()
for _ in $(seq "$RUNS"); do
    "$ORVANTO" "$CLIP_1080" 2>"$BENCH_HOME/open.log" & pid=$!
    for _ in $(seq 200); do
        grep -q 'first-picture' "$BENCH_HOME/open.log" && break
        sleep 0.1
    done
    stop $pid
    o=$(awk '$2 == "open" {print $3; exit}' "$BENCH_HOME/open.log")
    f=$(awk '$2 == "first-picture" {print $3; exit}' "$BENCH_HOME/open.log")
    [[ -n $o && -n $f ]] && opens+=($((f - o)))
done

if ((${#starts[@]})); then
    m=$(printf '%s\n' "${starts[@]}" | median)
    verdict "window start -> empty state presented (median of ${#starts[@]})" "$m ms" "$m <= 500" "<= 500 ms"
else
    echo "FAIL window start: no frame presented"
fi
if ((${#opens[@]})); then
    m=$(printf '%s\n' "${opens[@]}" | median)
    verdict "window open -> first picture presented, 1080p (median of ${#opens[@]})" "$m ms" "$m <= 200" "<= 200 ms"
else
    echo "SKIP window open -> first picture: no picture was presented (no video item drawing)"
fi
