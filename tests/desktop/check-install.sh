#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks that the program and its desktop files
# arrive where the desktop looks for them.
# usage: check-install.sh BUILD_DIR APPLICATION_ID
set -euo pipefail
build=$1 id=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
for file in bin/orvanto \
            share/applications/$id.desktop \
            share/metainfo/$id.metainfo.xml \
            share/icons/hicolor/scalable/apps/$id.svg \
            share/dbus-1/services/$id.service; do
  if [[ ! -s $prefix/$file ]]; then
    echo "not installed: $file" >&2
    status=1
  fi
done
[[ -x $prefix/bin/orvanto ]] || { echo "bin/orvanto is not executable" >&2; status=1; }
desktop-file-validate "$prefix/share/applications/$id.desktop" || status=1
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null || status=1
exit $status
