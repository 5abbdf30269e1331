#pragma once
// A picture converted and scaled on the CPU to packed 8-bit RGB with alpha at any size, with
// its own YCbCr matrix and range (libswscale, bilinear): for a drawer whose GPU is a software
// rasteriser, where sampling and converting the planes per screen pixel costs several times
// more than one scaled conversion per picture.
//
// Owning thread: whichever thread draws; one scaler per drawer. The scaler's context is kept
// while the source geometry, format and output size stay the same.

#include "MediaPlatform/PixelBuffer.h"

#include <cstdint>

struct SwsContext;

namespace orvanto {

class PictureScaler {
public:
    // Byte order of the output pixels: 8 bits per channel, or 16 (native order) for rgba64,
    // which keeps 10-bit pictures' precision for tone mapping.
    enum class Layout { bgra, rgba, rgba64 };

    PictureScaler() = default;
    ~PictureScaler();
    PictureScaler(const PictureScaler&) = delete;
    PictureScaler& operator=(const PictureScaler&) = delete;

    // Writes `buffer` scaled to `width` × `height` into `out` (rows of `stride` bytes, 4 or 8
    // bytes per pixel by layout, alpha opaque). False when the format is unknown or the scaler
    // fails.
    bool scale(const PixelBuffer& buffer, int width, int height, Layout layout, std::uint8_t* out,
               int stride);

private:
    SwsContext* sws_ = nullptr;
};

// libswscale's names for a buffer's format (an AVPixelFormat; AV_PIX_FMT_NONE when unknown)
// and for its YCbCr matrix (SWS_CS_*); untagged pictures follow the decoder's rule (601 below
// 720 lines, 709 from 720 on). Shared with the frame capture.
int swscaleFormatOf(PixelFormat format);
int swscaleColorspaceOf(const PixelBuffer& buffer);

} // namespace orvanto
