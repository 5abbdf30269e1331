#!/usr/bin/env bash
# Start-up of the player window, each figure the median of RUNS (5):
#   start  process start → the empty state's first frame presented;
#   open   a file opened in the running window (handed over by a second launch, as from a
#          file manager) → its first picture presented, for the 1080p clip.
# The program prints its timing marks (start-up steps included) when ORVANTO_TIMING is set;
# the steps of the last start are shown, as milliseconds after the process started.
# Runs on a private X server and a private session bus (the second launch finds the first
# there). usage: bench/window/window-latency.sh [BUILD]
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/window-common.sh"
if [[ -z ${DBUS_SESSION_BUS_ADDRESS:-} ]]; then
    exec dbus-run-session -- bash "$0" "$@"
fi
ensure_xvfb "$BUILD"
need "$ORVANTO" "$CLIP_1080"
RUNS=${RUNS:-5}
export ORVANTO_TIMING=1
LOG=$BENCH_HOME/timing.log

now_ms() { date +%s%3N; }
# mark_time EVENT [AFTER] — the time of the first EVENT mark at or after AFTER (ms).
mark_time() {
    awk -v e="$1" -v after="${2:-0}" '$1 == "orvanto-timing" && $2 == e && $3 >= after {print $3; exit}' "$LOG"
}

load_start=$(load_average)
starts=()
steps=""
for _ in $(seq "$RUNS"); do
    : >"$LOG"
    t0=$(now_ms)
    "$ORVANTO" 2>"$LOG" & pid=$!
    wait_for_mark window-presented "$LOG" || true
    t1=$(mark_time window-presented)
    [[ -n $t1 ]] && starts+=($((t1 - t0)))
    steps=$(awk -v t0="$t0" '$1 == "orvanto-timing" {printf "%s %d, ", $2, $3 - t0}' "$LOG")
    if [[ ${#starts[@]} -lt $RUNS ]]; then
        stop $pid
    fi
done

# The last window stays up; each open is handed to it by a second launch.
opens=()
sleep 2
for _ in $(seq "$RUNS"); do
    before=$(now_ms)
    "$ORVANTO" "$CLIP_1080" 2>/dev/null || true
    for _ in $(seq 200); do
        o=$(mark_time open "$before")
        [[ -n $o ]] && f=$(mark_time first-picture "$o") && [[ -n $f ]] && break
        sleep 0.1
    done
    [[ -n ${o:-} && -n ${f:-} ]] && opens+=($((f - o)))
    sleep 2
done
stop $pid
load="load average $load_start at start, $(load_average) at end"

if ((${#starts[@]})); then
    m=$(median "${starts[@]}")
    verdict "$(calc "$m <= 500")" "window start -> empty state presented (median of ${#starts[@]})" \
        "$m ms ($load)" "<= 500 ms"
    info "window start-up steps, ms after start" "${steps%, }"
else
    echo "FAIL  window start: no frame presented"
fi
if ((${#opens[@]})); then
    m=$(median "${opens[@]}")
    verdict "$(calc "$m <= 200")" "window open -> first picture presented, 1080p (median of ${#opens[@]})" \
        "$m ms (runs: ${opens[*]}; $load)" "<= 200 ms"
else
    echo "FAIL  window open -> first picture: no picture was presented after a hand-over"
fi
