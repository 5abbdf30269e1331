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

load_start=$(load_average)
out=$("$PROBE" "$CROWDED" "$RUNS" 2>"$BENCH_HOME/probe.log") || true
times=$(awk '$1 == "info-open" {print $2}' <<<"$out")
cpu=$(awk '$1 == "info-open" {print $3}' <<<"$out")
if [[ -z $times ]]; then
    verdict 0 "information panel open" "the probe measured nothing ($(tail -n 1 "$BENCH_HOME/probe.log"))" "<= 100 ms"
    exit 0
fi
load="load average $load_start at start, $(load_average) at end"
info "information panel open, each run (ms)" "$(echo $times) ($load)"
info "information panel open, process CPU per run (ms)" "$(echo $cpu); median $(median $cpu) ms"
m=$(median $times)
verdict "$(calc "$m <= 100")" \
    "information panel open, 1,000 chapters / 50 streams (median of $(echo "$times" | wc -l))" \
    "$m ms" "<= 100 ms"
