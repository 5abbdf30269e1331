#!/usr/bin/env bash
# Runs a command on a private X server (1920x1080, 24 bit) with openbox as the window manager
# and Mesa's software renderer, the way the window tests and window benchmarks need it.
# usage: run-under-xvfb.sh COMMAND [ARG...]
set -euo pipefail
pids=()
number=$(mktemp)
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -f "$number"; }
trap cleanup EXIT
# The server picks a free display itself and writes its number once it listens: parallel
# runs never share one.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 200); do [[ -s $number ]] && break; sleep 0.05; done
n=$(head -n 1 "$number")
export DISPLAY=":$n" QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
if [[ -z ${ORVANTO_NO_WM:-} ]]; then
  openbox >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
    sleep 0.05
  done
fi
"$@"
