#!/usr/bin/env bash
# Opening the information panel on a file with 1,000 chapters and 50 streams: time from the
# request to the first frame presented with the panel's header and visible rows, the median of
# RUNS openings in one process (panel-open-probe), in a 1280x720 window.
# usage: bench/window/panel-open.sh [BUILD]
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/window-common.sh"
ensure_xvfb "$BUILD"
PROBE=$BIN/panel-open-probe
CROWDED=${ORVANTO_FIXTURES:-$BUILD/fixtures}/many-chapters-streams.mkv
need "$PROBE" "$CROWDED"
RUNS=${RUNS:-9}

out=$("$PROBE" "$CROWDED" "$RUNS" 2>"$BENCH_HOME/probe.log") || true
times=$(awk '$1 == "info-open" {print $2}' <<<"$out")
cpu=$(awk '$1 == "info-open" {print $3}' <<<"$out")
if [[ -z $times ]]; then
    echo "FAIL information panel open: the probe measured nothing ($(tail -n 1 "$BENCH_HOME/probe.log"))"
    exit 0
fi
echo "INFO information panel open, each run (ms): $(echo $times)"
echo "INFO information panel open, process CPU per run (ms): $(echo $cpu); median $(printf '%s\n' $cpu | median) ms"
m=$(printf '%s\n' $times | median)
verdict "information panel open, 1,000 chapters / 50 streams (median of $(echo "$times" | wc -l))" \
    "$m ms" "$m <= 100" "<= 100 ms"
