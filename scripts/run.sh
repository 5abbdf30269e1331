#!/usr/bin/env bash
# Starts the player on the given files. Until the window exists this prints the
# information report of each file with orvanto-info and plays the first headless.
set -uo pipefail
build=$1; shift
bin="$build/bin"
if [ -x "$bin/orvanto" ]; then
  exec "$bin/orvanto" "$@"
fi
echo "orvanto: the player window is not built yet; showing the information report instead." >&2
if [ $# -eq 0 ]; then
  echo "usage: make run FILES=\"file…\"" >&2
  exit 0
fi
"$bin/orvanto-info" "$@"
status=$?
if [ -x "$bin/orvanto-play" ]; then
  "$bin/orvanto-play" --headless "$1"
fi
exit $status
