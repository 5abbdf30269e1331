#!/usr/bin/env bash
# Runs a command on a private X server (1920x1080, 24 bit) with openbox as the window manager
# and Mesa's software renderer, the way the window tests and window benchmarks need it.
# usage: run-under-xvfb.sh COMMAND [ARG...]
set -euo pipefail
pids=()
number=$(mktemp)
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -f "$number"
}
trap cleanup EXIT
# Xvfb picks a free display itself, claiming it by its lock file, and writes the number: two
# of these starting at once (tests run in parallel) never pick the same one.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
pids+=($!)
# The waits below are bounds for a loaded machine, not delays: each ends as soon as it can.
for _ in $(seq 600); do [[ -s $number ]] && break; sleep 0.05; done
n=$(head -n 1 "$number")
[[ -n $n ]] || { echo "run-under-xvfb: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$n" QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1
for _ in $(seq 600); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
if [[ -z ${ORVANTO_NO_WM:-} ]]; then
  openbox >/dev/null 2>&1 &
  pids+=($!)
  # A window mapped while openbox is still starting may never be exposed: wait for it.
  for _ in $(seq 600); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
    sleep 0.05
  done
fi
"$@"
