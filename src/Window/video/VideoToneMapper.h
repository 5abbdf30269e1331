#pragma once
// PQ and HLG pictures tone-mapped to SDR on the CPU, for the software scene graph: the same
// curves as the tone-mapping shader (BT.2390's roll-off towards SDR white, BT.2020 → BT.709
// primaries in linear light, the sRGB curve), with the per-channel curves in tables built
// once per set of light levels. The picture is first scaled to its on-screen size with
// 16 bits per channel, so the cost follows the window, not the picture.
//
// Thread: whichever thread draws; one mapper per drawer.

#include "MediaPlatform/PixelBuffer.h"
#include "PlaybackCore/Engine/PictureScaler.h"
#include "Window/video/VideoColor.h"

#include <array>
#include <cstdint>
#include <vector>

namespace orvanto {

class VideoToneMapper {
public:
    // Writes `buffer` (PQ or HLG, converted as `conversion`, which is colorConversion(buffer))
    // scaled to `width` × `height` as opaque BGRA into `out` (rows of `stride` bytes). False
    // when the picture is SDR or cannot be scaled.
    bool map(const PixelBuffer& buffer, const ColorConversion& conversion, int width, int height,
             std::uint8_t* out, int stride);

    // The tables' input resolution: 12 bits of each 16-bit channel.
    static constexpr int kSignalSteps = 4096;
    // Steps of the sRGB table over linear 0…1.
    static constexpr int kLinearSteps = 16384;

private:
    void prepare(const ColorConversion& conversion);

    PictureScaler scaler_;
    std::vector<std::uint16_t> wide_;
    ShaderTransfer transfer_ = ShaderTransfer::sdr;
    float peakPQ_ = -1.0f;
    // PQ: signal → linear light relative to SDR white. HLG: signal → scene light 0…1.
    std::array<float, kSignalSteps> signalToLinear_{};
    // HLG only: sqrt(display cd/m² / peak) → linear light relative to SDR white, tone-mapped.
    std::array<float, kSignalSteps> hlgDisplayToLinear_{};
    std::array<std::uint8_t, kLinearSteps> srgb_{};
};

} // namespace orvanto
