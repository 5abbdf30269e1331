#pragma once
// Maps FFmpeg's colour description of a decoded frame onto the colour tags of a pixel
// buffer (primaries, transfer function, YCbCr matrix, pixel aspect ratio, HDR light levels).
// Untagged values fall back by picture height: below 720 lines SD (SMPTE-C primaries, BT.601
// matrix), otherwise HD (BT.709).

#include "MediaPlatform/PixelBuffer.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

namespace orvanto {

ColorPrimaries colorPrimaries(AVColorPrimaries primaries, int height);
TransferFunction transferFunction(AVColorTransferCharacteristic transfer);
YCbCrMatrix ycbcrMatrix(AVColorSpace space, int height);
// The frame's sample aspect ratio, or `streamSampleAspectRatio` when the frame's has a
// non-positive term; square when neither is usable.
PixelAspectRatio pixelAspectRatio(AVRational frameSampleAspectRatio,
                                  AVRational streamSampleAspectRatio);

// HDR light levels in the units of MasteringDisplay / ContentLightLevel; none when the
// metadata states nothing (no primaries and no luminance; both light levels zero).
std::optional<MasteringDisplay> masteringDisplay(const AVMasteringDisplayMetadata& metadata);
std::optional<ContentLightLevel> contentLightLevel(const AVContentLightMetadata& metadata);

// The light levels a stream states as a whole (container or decoder configuration); used
// for pictures that carry none of their own.
struct HdrMetadata {
    std::optional<MasteringDisplay> masteringDisplay;
    std::optional<ContentLightLevel> contentLightLevel;
};
HdrMetadata streamHdrMetadata(const AVStream* stream);

// The tags of `frame` (height = frame->height); light levels from its side data.
ColorAttachments colorAttachments(const AVFrame* frame, AVRational streamSampleAspectRatio);

} // namespace orvanto
