#pragma once
// Turns the picture on screen into PNG bytes: converted to 8-bit RGB with the picture's own
// YCbCr matrix and range (libswscale), scaled horizontally by the stream's sample aspect
// ratio, turned clockwise by the stream's rotation, and encoded as one PNG image with no
// extra chunks (FFmpeg's PNG encoder).
//
// Owning thread: the engine's queue. The scaler is cached between captures of the same
// geometry; the engine keeps one FrameCapture for its whole life.

#include "MediaPlatform/PixelBuffer.h"

#include <cstdint>
#include <optional>
#include <vector>

struct SwsContext;

namespace orvanto {

class FrameCapture {
public:
    // Packed RGB, 3 bytes per pixel, rows of 3 × width bytes.
    struct Image {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgb;
    };

    FrameCapture() = default;
    ~FrameCapture();
    FrameCapture(const FrameCapture&) = delete;
    FrameCapture& operator=(const FrameCapture&) = delete;

    // The PNG file for `buffer`; none when any step fails. `sampleAspectRatio` scales the
    // width when above 0 and not 1; `rotation` (clockwise degrees) turns it when 90, 180 or
    // 270, any other value leaves it as is.
    std::optional<std::vector<std::uint8_t>> png(const PixelBuffer& buffer,
                                                 double sampleAspectRatio, int rotation);

    // The RGB picture before encoding.
    std::optional<Image> render(const PixelBuffer& buffer, double sampleAspectRatio, int rotation);
    // One PNG file of `image`; none when encoding fails.
    static std::optional<std::vector<std::uint8_t>> encodePNG(const Image& image);
    // `image` turned clockwise by 90, 180 or 270 degrees (other values: unchanged).
    static Image rotated(const Image& image, int rotation);

private:
    SwsContext* sws_ = nullptr;
};

} // namespace orvanto
