#!/usr/bin/env bash
# Runs a command on a private session bus of its own (dbus-run-session), or, when
# ORVANTO_SESSION_BUS=none, with the session bus address pointing at nothing.
# usage: run-with-bus.sh COMMAND [ARG...]
set -euo pipefail
# The bus daemon and Qt both want the user's runtime folder to exist, private to the user.
if [[ -n ${XDG_RUNTIME_DIR:-} && ! -d $XDG_RUNTIME_DIR ]]; then
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
fi
if [[ ${ORVANTO_SESSION_BUS:-} == none ]]; then
  export DBUS_SESSION_BUS_ADDRESS="unix:path=${TMPDIR:-/tmp}/orvanto-no-bus-$$/bus"
  exec "$@"
fi
exec dbus-run-session -- "$@"
