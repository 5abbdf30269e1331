#!/usr/bin/env bash
# D-Bus activation as the desktop does it for a DBusActivatable entry: installs the build into
# a fresh prefix, starts a private session bus that knows only that prefix's service files,
# and calls org.freedesktop.Application.Open on the application id while nothing runs. The
# bus must start the installed program, which must open the file (seen through its media-player
# interface) and quit when asked. Needs a display (run under run-under-xvfb.sh).
# usage: check-activation.sh BUILD_DIR APPLICATION_ID MEDIA_FILE
set -euo pipefail
build=$1 id=$2 media=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

service=$prefix/share/dbus-1/services/$id.service
fail() { echo "check-activation: $*" >&2; exit 1; }
[[ -s $service ]] || fail "not installed: share/dbus-1/services/$id.service"
grep -qx "Name=$id" "$service" || fail "the service file does not name $id"
grep -qx "Exec=$prefix/bin/orvanto" "$service" || fail "the service file does not start $prefix/bin/orvanto"
grep -qx "DBusActivatable=true" "$prefix/share/applications/$id.desktop" ||
  fail "the desktop entry is not D-Bus activatable"

cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$work</listen>
  <servicedir>$prefix/share/dbus-1/services</servicedir>
  <!-- A program built with the sanitizers starts slowly on a loaded machine. -->
  <limit name="service_start_timeout">120000</limit>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF

export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export ORVANTO_ACTIVATION_ID=$id ORVANTO_ACTIVATION_MEDIA=$media
exec dbus-run-session --config-file="$work/bus.conf" -- bash -euo pipefail -c '
id=$ORVANTO_ACTIVATION_ID media=$ORVANTO_ACTIVATION_MEDIA
path=/${id//.//}
mpris=org.mpris.MediaPlayer2.orvanto
fail() { echo "check-activation: $*" >&2; exit 1; }
call() { gdbus call --session --timeout 60 "$@"; }
metadata() {
  call --dest $mpris --object-path /org/mpris/MediaPlayer2 \
    --method org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player Metadata 2>/dev/null || true
}
owned() {
  call --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$1" | grep -q true
}
! owned "$id" || fail "$id runs before activation"
# Answered by the program the bus starts for it. The arguments carry their types: a program
# slow to start may miss gdbus'"'"'s introspection, after which gdbus would guess them.
call --dest "$id" --object-path "$path" --method org.freedesktop.Application.Open \
  "@as [\"file://$media\"]" "@a{sv} {}" >/dev/null || fail "Open was not answered"
owned "$id" || fail "the started program does not hold $id"
# Bounds a hang on a loaded machine, not a speed.
for _ in $(seq 600); do
  [[ $(metadata) == *"$(basename "$media")"* ]] && break
  sleep 0.1
done
[[ $(metadata) == *"$(basename "$media")"* ]] || fail "the handed file was not opened: $(metadata)"
# An action the entry does not declare is refused.
! call --dest "$id" --object-path "$path" --method org.freedesktop.Application.ActivateAction \
  "nothing" "@av []" "@a{sv} {}" >/dev/null 2>&1 || fail "an unknown action was accepted"
call --dest $mpris --object-path /org/mpris/MediaPlayer2 --method org.mpris.MediaPlayer2.Quit >/dev/null
for _ in $(seq 600); do owned "$id" || break; sleep 0.1; done
! owned "$id" || fail "the program did not quit"
'
