#!/usr/bin/env bash
# The player program does not name libavformat or libavcodec as libraries to load at start-up
# (it loads them on first use), yet still provides every function of theirs that it calls.
# usage: check-program-libraries.sh PROGRAM
set -euo pipefail
program=$1
needed=$(readelf -d "$program" | awk '/\(NEEDED\)/ {gsub(/[][]/, "", $5); print $5}')
status=0
for library in libavformat libavcodec; do
    if grep -q "^$library\.so" <<<"$needed"; then
        echo "FAIL: $program loads $library at start-up: a function of it is called that the" \
            "program does not forward (see its CodecLibraries.cpp)"
        status=1
    fi
done
# The codec functions the program calls without a forwarder, if any.
if undefined=$(nm -u "$program" | grep -E ' (avformat|avcodec|avio)_' ); then
    echo "FAIL: codec functions left undefined:"
    echo "$undefined"
    status=1
fi
exit $status
