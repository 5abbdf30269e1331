#!/usr/bin/env bash
# make-bench-fixtures.sh OUTDIR
#
# Generates the large clips the benchmarks play (see bench/README.md). Not used by CI. Like the
# test fixtures, the set is built in a sibling temporary folder, renamed into OUTDIR when
# complete, and stamped with a hash of this script and the ffmpeg version so that a repeated run
# returns at once. Takes a few minutes; the 4K HEVC clip is the slowest.
set -euo pipefail

if [[ $# -ne 1 || -z $1 ]]; then
    echo "usage: $0 OUTDIR" >&2
    exit 2
fi
OUT=${1%/}
SELF=$(readlink -f "${BASH_SOURCE[0]}")
command -v ffmpeg >/dev/null || { echo "make-bench-fixtures: ffmpeg not found" >&2; exit 1; }

STAMP_NAME=.bench-fixtures-stamp
STAMP=$({ cat "$SELF"; ffmpeg -hide_banner -version | head -n 1; } | sha256sum | cut -d' ' -f1)
up_to_date() { [[ -f $OUT/$STAMP_NAME && $(<"$OUT/$STAMP_NAME") == "$STAMP" ]]; }
up_to_date && exit 0

mkdir -p "$(dirname "$OUT")"
exec 9>"$OUT.lock"
flock 9
up_to_date && exit 0

START_SECONDS=$SECONDS
T=$(mktemp -d "$OUT.tmp.XXXXXX")
chmod 755 "$T"
trap 'rm -rf "$T"' EXIT

ENCODERS=$(ffmpeg -hide_banner -encoders 2>/dev/null)
have() { grep -Eq "^ [A-Z.]{6} $1 " <<<"$ENCODERS"; }
FF=(ffmpeg -hide_banner -nostdin -loglevel error -stats -y)
BX=(-fflags +bitexact -flags:v +bitexact -flags:a +bitexact)

# Picture content that does not compress to nothing: moving test pattern plus temporal noise.
busy_video() { # size seconds
    echo "testsrc2=size=$1:rate=30:duration=$2,noise=alls=10:allf=t+u"
}
tone() { # seconds
    echo "aevalsrc=exprs=0.4*sin(2*PI*440*t)|0.4*sin(2*PI*660*t):sample_rate=48000:duration=$1"
}
step() { echo "make-bench-fixtures: $*" >&2; }

step "h264-1080p30-60s.mp4"
"${FF[@]}" -f lavfi -i "$(busy_video 1920x1080 60)" -f lavfi -i "$(tone 60)" \
    -c:v libx264 -preset veryfast -crf 23 -maxrate 8M -bufsize 16M -pix_fmt yuv420p \
    -g 60 -keyint_min 60 -sc_threshold 0 \
    -colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv \
    -c:a aac -b:a 160k -movflags +faststart "${BX[@]}" "$T/h264-1080p30-60s.mp4"

if have libx265; then
    step "hevc10-2160p30-20s.mkv"
    "${FF[@]}" -f lavfi -i "$(busy_video 3840x2160 20)" -f lavfi -i "$(tone 20)" \
        -c:v libx265 -preset ultrafast -pix_fmt yuv420p10le \
        -x265-params "log-level=error:vbv-maxrate=15000:vbv-bufsize=30000:keyint=60:min-keyint=60" \
        -colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv \
        -c:a aac -b:a 160k "${BX[@]}" "$T/hevc10-2160p30-20s.mkv"
else
    step "libx265 missing: hevc10-2160p30-20s.mkv skipped"
fi

if have libvpx-vp9; then
    step "vp9-1080p30-20s.webm"
    "${FF[@]}" -f lavfi -i "$(busy_video 1920x1080 20)" -f lavfi -i "$(tone 20)" \
        -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -row-mt 1 -tile-columns 2 -b:v 6M \
        -maxrate 8M -bufsize 16M -g 60 -c:a libopus -b:a 128k "${BX[@]}" \
        "$T/vp9-1080p30-20s.webm"
else
    step "libvpx-vp9 missing: vp9-1080p30-20s.webm skipped"
fi

# Built exactly like flash-beep.mkv of the test fixtures (see tests/fixtures/README.md), only
# 600 s long and with the beep track in FLAC instead of PCM (lossless: the decoded samples are
# the same; PCM would make the file 115 MB).
step "flash-beep-10min.mkv"
BEEP="if(lt(mod(n,48000),2400),0.5*sin(2*PI*1000*n/48000),0)"
"${FF[@]}" \
    -f lavfi -i "color=c=black:size=320x240:rate=30:duration=600,format=yuv420p,drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='eq(mod(n,30),0)'" \
    -f lavfi -i "aevalsrc=exprs='$BEEP|$BEEP':sample_rate=48000:duration=600" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -bf 0 -g 30 \
    -colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv \
    -c:a flac -sample_fmt s16 "${BX[@]}" "$T/flash-beep-10min.mkv"

echo "$STAMP" >"$T/$STAMP_NAME"
rm -rf "$OUT"
mv "$T" "$OUT"
trap - EXIT
echo "make-bench-fixtures: $(du -sh "$OUT" | cut -f1) in $((SECONDS - START_SECONDS)) s -> $OUT"
