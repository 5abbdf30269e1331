#pragma once
// Maps FFmpeg's colour description of a decoded frame onto the colour tags of a pixel
// buffer (primaries, transfer function, YCbCr matrix, pixel aspect ratio). Untagged values
// fall back by picture height: below 720 lines SD (SMPTE-C primaries, BT.601 matrix),
// otherwise HD (BT.709).

#include "MediaPlatform/PixelBuffer.h"

extern "C" {
#include <libavutil/frame.h>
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

// The tags of `frame` (height = frame->height).
ColorAttachments colorAttachments(const AVFrame* frame, AVRational streamSampleAspectRatio);
// Tags `buffer` with colorAttachments(frame, streamSampleAspectRatio).
void applyColorAttachments(PixelBuffer& buffer, const AVFrame* frame,
                           AVRational streamSampleAspectRatio);

} // namespace orvanto
