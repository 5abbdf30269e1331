#!/usr/bin/env bash
# Starts the player window on the given files (none: the empty state with the recent files).
set -uo pipefail
build=$1; shift
exec "$build/bin/orvanto" "$@"
