#!/usr/bin/env bash
# Runs a command on a private X server (1920x1080, 24 bit) with openbox as the window manager
# and Mesa's software renderer, the way the window tests and window benchmarks need it.
# usage: run-under-xvfb.sh COMMAND [ARG...]
set -euo pipefail
for n in $(seq 140 400); do
  [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || break
done
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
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
