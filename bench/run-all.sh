#!/usr/bin/env bash
# run-all.sh BUILD — runs every benchmark under bench/ against the programs already built in
# BUILD (it builds nothing; `make bench` builds first), then prints a summary of the verdicts.
#
#   decode   orvanto-decode-bench on each benchmark clip: the project's decoders against ffmpeg
#   micro    every Google Benchmark program (BUILD/bin/orvanto-*-bench but the decode bench)
#   cpu      bench/playback/cpu-memory.sh on all cores, then on two (taskset -c 0,1)
#   peers    bench/playback/peers.sh (against mpv and ffmpeg's plain decode), all cores and two
#   latency  bench/playback/latency.sh: time to first picture, seek latency
#   sync     bench/playback/sync.sh: A/V offset over 10 minutes at 1× and 2 at 0.25×–4×
#   idle     bench/playback/idle.sh: CPU time of a paused player with a file open
#   window   bench/window/*.sh under Xvfb and llvmpipe: the window's CPU (playing with the
#            controls hidden and up, paused), start-up, open and scrubbing latency, memory
#            while iconified
#
# BENCH_ONLY=LIST (comma-separated part names) runs only those parts; BENCH_QUICK=1 shortens
# the A/V runs (1 minute instead of 10). The whole set takes about 90 minutes, most of it
# real-time playback. Exit status 1 when a verdict failed or a benchmark could not run.
set -uo pipefail
BUILD=$(cd "${1:?usage: run-all.sh BUILD}" && pwd) || exit 2
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BIN=$BUILD/bin
FIXTURES=${BENCH_FIXTURES:-$BUILD/bench-fixtures}
export BENCH_FIXTURES=$FIXTURES
LOG=$(mktemp)
trap 'rm -f "$LOG"' EXIT

section() {
    echo
    echo "######## $*"
}
# wanted PART — whether BENCH_ONLY (default: every part) names PART.
wanted() { [[ -z ${BENCH_ONLY:-} || ,$BENCH_ONLY, == *,$1,* ]]; }
# note LINE — a verdict line, shown and kept for the summary.
note() { echo "$1" | tee -a "$LOG"; }

# run NAME COMMAND… — a benchmark whose output is shown and kept for the summary.
run() {
    local name=$1
    shift
    "$@" 2>&1 | tee -a "$LOG"
    local status=${PIPESTATUS[0]}
    if ((status != 0)); then
        note "ERROR $name exited with status $status"
    fi
}

decode_part() {
    section "decode: project decoders against ffmpeg"
    if [[ ! -x $BIN/orvanto-decode-bench ]]; then
        note "SKIP  decode bench: not built"
        return
    fi
    local clip out status
    for clip in h264-1080p30-60s.mp4 hevc10-2160p30-20s.mkv vp9-1080p30-20s.webm; do
        if [[ ! -f $FIXTURES/$clip ]]; then
            note "SKIP  decode $clip: not in $FIXTURES (make bench-fixtures)"
            continue
        fi
        out=$("$BIN/orvanto-decode-bench" "$FIXTURES/$clip" 2>&1)
        status=$?
        echo "$out"
        if ((status != 0)); then
            note "ERROR decode $clip exited with status $status"
        else
            note "INFO  decode $clip: CPU $(grep -o '^ratio .*' <<<"$out" | cut -d' ' -f2)× ffmpeg"
        fi
    done
}

micro_part() {
    section "micro benchmarks"
    local bench name found=0
    for bench in "$BIN"/orvanto-*-bench; do
        name=$(basename "$bench")
        [[ -x $bench && $name != orvanto-decode-bench ]] || continue
        found=1
        echo "== $name"
        if "$bench"; then
            note "INFO  $name: ran (figures above)"
        else
            note "ERROR $name exited with status $?"
        fi
    done
    ((found)) || note "SKIP  micro benchmarks: none built (Google Benchmark missing?)"
}

cpu_part() {
    section "playback: CPU and memory against ffmpeg, all cores"
    run cpu-memory bash "$HERE/playback/cpu-memory.sh" "$BUILD"
    if command -v taskset >/dev/null && (($(nproc) > 2)); then
        section "playback: CPU and memory against ffmpeg, 2 cores"
        run cpu-memory-2-cores taskset -c 0,1 bash "$HERE/playback/cpu-memory.sh" "$BUILD"
    fi
}

peers_part() {
    section "playback: against mpv and ffmpeg, all cores"
    run peers bash "$HERE/playback/peers.sh" "$BUILD"
    if command -v taskset >/dev/null && (($(nproc) > 2)); then
        section "playback: against mpv and ffmpeg, 2 cores"
        run peers-2-cores taskset -c 0,1 bash "$HERE/playback/peers.sh" "$BUILD"
    fi
}

latency_part() {
    section "playback: first picture and seek latency"
    run latency bash "$HERE/playback/latency.sh" "$BUILD"
}

sync_part() {
    section "playback: A/V offset"
    SYNC_QUICK=${BENCH_QUICK:-0} run sync bash "$HERE/playback/sync.sh" "$BUILD"
}

idle_part() {
    section "playback: paused with a file open"
    run idle bash "$HERE/playback/idle.sh" "$BUILD"
}

window_part() {
    section "window: CPU playing, with the controls up and paused (Xvfb, llvmpipe)"
    run window-cpu bash "$HERE/window/window-cpu.sh" "$BUILD"
    section "window: start-up and open latency"
    run window-latency bash "$HERE/window/window-latency.sh" "$BUILD"
    section "window: scrubbing latency"
    run scrub-latency bash "$HERE/window/scrub-latency.sh" "$BUILD"
    section "window: memory while iconified"
    run memory-iconified bash "$HERE/window/memory-iconified.sh" "$BUILD"
}

for part in decode micro cpu peers latency sync idle window; do
    if wanted $part; then
        ${part}_part
    fi
done

section "summary"
grep -E '^(PASS|FAIL|INFO|SKIP|ERROR) ' "$LOG"
failed=$(grep -cE '^(FAIL|ERROR) ' "$LOG")
passed=$(grep -cE '^PASS ' "$LOG")
echo "benchmarks: $passed passed, $failed failed"
((failed == 0))
