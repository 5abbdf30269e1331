#!/usr/bin/env bash
# make-seeds.sh FIXTURES OUTDIR
#
# Seed corpora for the fuzz targets, from the generated test fixtures (make-fixtures.sh) and
# the checked-in seeds/: OUTDIR/media-file (each media fixture, the first 96 KiB of larger
# ones: the fuzzer mutates small inputs far faster), OUTDIR/subtitle-file (each subtitle
# fixture behind the byte that picks its extension) and OUTDIR/library-document.
set -euo pipefail
if [[ $# -ne 2 ]]; then
    echo "usage: $0 FIXTURES OUTDIR" >&2
    exit 2
fi
FIXTURES=${1%/}
OUT=${2%/}
HERE=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
mkdir -p "$OUT/media-file" "$OUT/subtitle-file" "$OUT/library-document"

for file in "$FIXTURES"/*; do
    [[ -f $file ]] || continue
    name=$(basename "$file")
    case $name in
    *.srt) { printf '\x00'; cat "$file"; } >"$OUT/subtitle-file/$name" ;;
    *.ass) { printf '\x01'; cat "$file"; } >"$OUT/subtitle-file/$name" ;;
    *.vtt) { printf '\x02'; cat "$file"; } >"$OUT/subtitle-file/$name" ;;
    *.txt | *.idx | *.json) ;;
    *) head -c 98304 "$file" >"$OUT/media-file/$name" ;;
    esac
done
cp "$HERE"/seeds/library-document/* "$OUT/library-document/"
for target in media-file subtitle-file library-document; do
    # Inputs that once found a fault seed the corpus too.
    find "$HERE/regressions/$target" -type f ! -name README.md -exec cp {} "$OUT/$target/" \;
done
echo "make-seeds: $(find "$OUT" -type f | wc -l) seeds in $OUT"
