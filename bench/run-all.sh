#!/usr/bin/env bash
# run-all.sh BUILD — runs every benchmark under bench/ against the programs already built in
# BUILD (it builds nothing; `make bench` builds first), then prints a summary of the verdicts.
#
#   1. orvanto-decode-bench on each benchmark clip: the project's decoders against ffmpeg.
#   2. Every Google Benchmark program (BUILD/bin/orvanto-*-bench other than the decode bench).
#   3. The whole-pipeline playback benchmarks in bench/playback: CPU and memory against ffmpeg
#      on all cores and on 2 (taskset -c 0,1), first-picture and seek latency, A/V offset.
#
# BENCH_QUICK=1 shortens the real-time A/V runs (1 minute instead of 10). The full set takes
# about 25 minutes, most of it real-time playback. Exit status 1 when a verdict failed or a
# benchmark could not run.
set -uo pipefail
BUILD=$(cd "${1:?usage: run-all.sh BUILD}" && pwd) || exit 2
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BIN=$BUILD/bin
FIXTURES=${BENCH_FIXTURES:-$BUILD/bench-fixtures}
LOG=$(mktemp)
trap 'rm -f "$LOG"' EXIT

section() { echo; echo "######## $*"; }

# run NAME COMMAND… — runs a benchmark, its output both shown and logged.
run() {
    local name=$1
    shift
    "$@" 2>&1 | tee -a "$LOG"
    local status=${PIPESTATUS[0]}
    if ((status != 0)); then
        echo "ERROR $name exited with status $status" | tee -a "$LOG"
    fi
}

if [[ ! -d $FIXTURES ]]; then
    echo "run-all: no benchmark clips in $FIXTURES (make bench-fixtures)" >&2
fi

section "decode: project decoders against ffmpeg"
if [[ -x $BIN/orvanto-decode-bench ]]; then
    for clip in h264-1080p30-60s.mp4 hevc10-2160p30-20s.mkv vp9-1080p30-20s.webm; do
        if [[ ! -f $FIXTURES/$clip ]]; then
            echo "SKIP  decode $clip: clip missing" | tee -a "$LOG"
            continue
        fi
        out=$("$BIN/orvanto-decode-bench" "$FIXTURES/$clip" 2>&1)
        status=$?
        echo "$out"
        if ((status != 0)); then
            echo "ERROR decode $clip exited with status $status" | tee -a "$LOG"
        else
            echo "INFO  decode $clip: CPU $(grep -o '^ratio .*' <<<"$out" | cut -d' ' -f2)× ffmpeg" | tee -a "$LOG"
        fi
    done
else
    echo "SKIP  decode bench: not built" | tee -a "$LOG"
fi

section "micro benchmarks"
found=0
for bench in "$BIN"/orvanto-*-bench; do
    [[ -x $bench && $(basename "$bench") != orvanto-decode-bench ]] || continue
    found=1
    name=$(basename "$bench")
    echo "== $name"
    if "$bench"; then
        echo "INFO  $name: ran (figures above)" | tee -a "$LOG"
    else
        echo "ERROR $name exited with status $?" | tee -a "$LOG"
    fi
done
((found)) || echo "SKIP  micro benchmarks: none built (Google Benchmark missing?)" | tee -a "$LOG"

section "playback: CPU and memory against ffmpeg, all cores"
run cpu-memory bash "$HERE/playback/cpu-memory.sh" "$BUILD"
if command -v taskset >/dev/null && (($(nproc) > 2)); then
    section "playback: CPU and memory against ffmpeg, 2 cores"
    run cpu-memory-2 taskset -c 0,1 bash "$HERE/playback/cpu-memory.sh" "$BUILD"
fi
section "playback: first picture and seek latency"
run latency bash "$HERE/playback/latency.sh" "$BUILD"
section "playback: A/V offset"
export SYNC_QUICK=${BENCH_QUICK:-0}
run sync bash "$HERE/playback/sync.sh" "$BUILD"

section "summary"
grep -E '^(PASS|FAIL|INFO|SKIP|ERROR) ' "$LOG"
failed=$(grep -cE '^(FAIL|ERROR) ' "$LOG")
passed=$(grep -cE '^PASS ' "$LOG")
echo "$passed passed, $failed failed"
((failed == 0))
