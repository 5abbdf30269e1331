#pragma once
// How the video shader turns one picture's samples into display RGB: the YCbCr matrix and
// range folded with the texture formats' sample scaling into one 4×4 matrix, and for PQ and
// HLG pictures the tone mapping to SDR (a BT.2390 roll-off in the PQ domain, then the
// BT.2020 → BT.709 gamut matrix and the sRGB curve).
//
// Plain values computed on the render thread per picture; no graphics API here, so the
// numbers can be checked without a window.

#include "MediaPlatform/PixelBuffer.h"

#include <array>

namespace orvanto {

// Values of the shader's `transfer` uniform.
enum class ShaderTransfer : int { sdr = 0, pq = 1, hlg = 2 };

// Luminance SDR white is shown at, in cd/m² (the HDR reference white of BT.2408): PQ and HLG
// pictures are mapped so that this level is the top of the SDR range.
inline constexpr double kSdrWhiteNits = 203.0;
// Assumed peak of PQ pictures that state no light levels, in cd/m².
inline constexpr double kDefaultHdrPeakNits = 1000.0;
// Nominal peak of the HLG reference display (BT.2100), in cd/m².
inline constexpr double kHlgDisplayPeakNits = 1000.0;

// Column-major, as GLSL's mat4 expects it.
using ShaderMatrix = std::array<float, 16>;

struct ColorConversion {
    // rgb = samplesToRgb × (plane 0 sample, chroma samples, 1), samples as the shader reads
    // them (normalised texture values). For bgra the identity.
    ShaderMatrix samplesToRgb{};
    ShaderTransfer transfer = ShaderTransfer::sdr;
    // Tone mapping (pq and hlg only): the picture's peak in the PQ domain, and the roll-off's
    // maxLum and knee start (in units of the peak's PQ value).
    float sourcePeakPQ = 1.0f;
    float eetfMaxLum = 1.0f;
    float eetfKneeStart = 1.0f;
    // Linear light: BT.2020 → BT.709 primaries, applied after tone mapping.
    ShaderMatrix gamut{};
};

// The conversion for `buffer` by its format, range and colour tags. An untagged matrix is
// BT.601 below 720 lines and BT.709 from 720 on.
ColorConversion colorConversion(const PixelBuffer& buffer);

// The peak luminance the tone mapping assumes for a PQ picture: its MaxCLL, else its
// mastering display's maximum, else kDefaultHdrPeakNits (cd/m²).
double hdrPeakNits(const ColorAttachments& attachments);

// SMPTE ST 2084: cd/m² ↔ signal 0…1.
double pqFromNits(double nits);
double nitsFromPQ(double signal);

} // namespace orvanto
