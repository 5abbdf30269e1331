/*
 * Computes the numbers the video shader needs for one picture. colorConversion first picks the
 * transfer and, for PQ and HLG, derives the tone-mapping values from the peak luminance, then
 * builds the matrix from texture samples to R'G'B' out of the luma weights, bit depth and range.
 * All steps are pure arithmetic on the buffer's format, size and tags, so equal input gives equal
 * output.
 */
#include "Window/video/VideoColor.h"

#include <algorithm>
#include <cmath>

namespace orvanto {

namespace {

// Shares of red and blue in luma; green's is the remainder, 1 - kr - kb.
struct LumaWeights {
    double kr;
    double kb;
};

LumaWeights weightsFor(YCbCrMatrix matrix, int height) {
    switch (matrix) {
    case YCbCrMatrix::bt601:
        return {0.299, 0.114};
    case YCbCrMatrix::bt709:
        return {0.2126, 0.0722};
    case YCbCrMatrix::smpte240m:
        return {0.212, 0.087};
    case YCbCrMatrix::bt2020:
        return {0.2627, 0.0593};
    case YCbCrMatrix::unspecified:
        break;
    }
    return height < 720 ? LumaWeights{0.299, 0.114} : LumaWeights{0.2126, 0.0722};
}

// Bits per sample value and the factor from a normalised texture read to that value.
struct SampleScale {
    int bits;
    double toCode;
};

SampleScale sampleScaleFor(PixelFormat format) {
    switch (format) {
    case PixelFormat::nv12:
    case PixelFormat::yuv420p:
    case PixelFormat::bgra:
        return {8, 255.0};
    // Code 940 is stored as 940 × 64 = 60160 and read as 60160 / 65535; the factor turns that back
    // into 940.
    case PixelFormat::p010:
        // 16-bit texture, value in the high 10 bits.
        return {10, 65535.0 / 64.0};
    case PixelFormat::yuv420p10:
        // 16-bit texture, value in the low 10 bits.
        return {10, 65535.0};
    }
    return {8, 255.0};
}

ShaderMatrix identity() {
    ShaderMatrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

// Row-major 3×3 into a column-major 4×4.
ShaderMatrix fromRows(const double rows[3][3]) {
    ShaderMatrix m = identity();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Column c starts at index 4c, so row 0, column 2 lands in m[8]. The fourth row and
            // column stay those of the identity.
            m[c * 4 + r] = static_cast<float>(rows[r][c]);
        }
    }
    return m;
}

// Linear BT.2020 RGB to linear BT.709 RGB (ITU-R BT.2087).
constexpr double kBt2020ToBt709[3][3] = {
    {1.6605, -0.5876, -0.0728},
    {-0.1246, 1.1329, -0.0083},
    {-0.0182, -0.1006, 1.1187},
};

} // namespace

double pqFromNits(double nits) {
    constexpr double m1 = 2610.0 / 16384.0;
    constexpr double m2 = 2523.0 / 4096.0 * 128.0;
    constexpr double c1 = 3424.0 / 4096.0;
    constexpr double c2 = 2413.0 / 4096.0 * 32.0;
    constexpr double c3 = 2392.0 / 4096.0 * 32.0;
    // Luminance outside 0 to 10000 is clamped. 203 gives about 0.58, 1000 about 0.75 and 10000
    // exactly 1.
    const double y = std::pow(std::clamp(nits / 10000.0, 0.0, 1.0), m1);
    return std::pow((c1 + c2 * y) / (1.0 + c3 * y), m2);
}

double nitsFromPQ(double signal) {
    constexpr double m1 = 2610.0 / 16384.0;
    constexpr double m2 = 2523.0 / 4096.0 * 128.0;
    constexpr double c1 = 3424.0 / 4096.0;
    constexpr double c2 = 2413.0 / 4096.0 * 32.0;
    constexpr double c3 = 2392.0 / 4096.0 * 32.0;
    const double p = std::pow(std::clamp(signal, 0.0, 1.0), 1.0 / m2);
    // Signals near 0 give p below c1; the max keeps the base of the power from going negative,
    // which would yield NaN. With p at most 1 the divisor stays above 0.
    return 10000.0 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1.0 / m1);
}

double hdrPeakNits(const ColorAttachments& attachments) {
    double peak = kDefaultHdrPeakNits;
    // A level of 0 counts as not stated and falls through to the next source.
    if (attachments.contentLightLevel && attachments.contentLightLevel->maxCLL > 0) {
        peak = attachments.contentLightLevel->maxCLL;
    } else if (attachments.masteringDisplay && attachments.masteringDisplay->maxLuminance > 0) {
        peak = attachments.masteringDisplay->maxLuminance;
    }
    // The lower bound keeps the peak from falling below SDR white: a MaxCLL of 100 becomes 203,
    // for which the roll-off compresses nothing.
    return std::clamp(peak, kSdrWhiteNits, 10000.0);
}

ColorConversion colorConversion(const PixelBuffer& buffer) {
    ColorConversion conversion;
    conversion.gamut = fromRows(kBt2020ToBt709);
    const ColorAttachments& tags = buffer.attachments();
    switch (tags.transfer) {
    case TransferFunction::pq:
        conversion.transfer = ShaderTransfer::pq;
        break;
    case TransferFunction::hlg:
        conversion.transfer = ShaderTransfer::hlg;
        break;
    // Any other transfer, including an untagged one, is shown without tone mapping.
    default:
        conversion.transfer = ShaderTransfer::sdr;
        break;
    }
    if (conversion.transfer != ShaderTransfer::sdr) {
        const double peak =
            conversion.transfer == ShaderTransfer::hlg ? kHlgDisplayPeakNits : hdrPeakNits(tags);
        const double peakPQ = pqFromNits(peak);
        const double maxLum = std::min(pqFromNits(kSdrWhiteNits) / peakPQ, 1.0);
        conversion.sourcePeakPQ = static_cast<float>(peakPQ);
        conversion.eetfMaxLum = static_cast<float>(maxLum);
        // The knee is where compression begins. For a peak of 1000, maxLum is about 0.58 / 0.75 =
        // 0.77 and the knee about 0.66; for a peak of 203 both are 1.
        conversion.eetfKneeStart = static_cast<float>(1.5 * maxLum - 0.5);
    }

    // Samples are RGB already. This comes after the transfer step, so a bgra picture tagged PQ or
    // HLG still gets its tone-mapping values.
    if (buffer.format() == PixelFormat::bgra) {
        conversion.samplesToRgb = identity();
        return conversion;
    }
    const auto [kr, kb] = weightsFor(tags.matrix, buffer.height());
    const double kg = 1.0 - kr - kb;
    const SampleScale scale = sampleScaleFor(buffer.format());
    const double depth = static_cast<double>(1 << (scale.bits - 8)); // 1 for 8 bit, 4 for 10
    const double maxCode = static_cast<double>((1 << scale.bits) - 1);
    // Chroma is centred on 128 or 512 in both ranges, so only the offsets and spans below depend
    // on the range.
    const double chromaZero = static_cast<double>(1 << (scale.bits - 1));
    double lumaOffset = 0;
    double lumaRange = maxCode;
    double chromaRange = maxCode;
    if (buffer.range() == ColorRange::video) {
        lumaOffset = 16.0 * depth;
        lumaRange = 219.0 * depth;
        chromaRange = 224.0 * depth;
    }
    // Y' = a_y·s0 + b_y, Cb = a_c·s1 + b_c, Cr = a_c·s2 + b_c.
    const double ay = scale.toCode / lumaRange;
    // For 8-bit video range, code 16 gives 0 and code 235 gives (235 - 16) / 219 = 1; chroma code
    // 240 gives (240 - 128) / 224 = 0.5.
    const double by = -lumaOffset / lumaRange;
    const double ac = scale.toCode / chromaRange;
    const double bc = -chromaZero / chromaRange;
    // R'G'B' from Y'CbCr.
    const double rCr = 2.0 * (1.0 - kr);
    // With BT.709 weights the four factors are about 1.5748 (rCr), -0.1873, -0.4681 and 1.8556.
    const double gCb = -2.0 * kb * (1.0 - kb) / kg;
    const double gCr = -2.0 * kr * (1.0 - kr) / kg;
    const double bCb = 2.0 * (1.0 - kb);
    // The last column gathers the constant offsets, so the shader needs just one multiplication.
    // For neutral chroma the Cb and Cr terms cancel and R', G' and B' all equal Y'.
    const double rows[3][4] = {
        {ay, 0, rCr * ac, by + rCr * bc},
        {ay, gCb * ac, gCr * ac, by + (gCb + gCr) * bc},
        {ay, bCb * ac, 0, by + bCb * bc},
    };
    // The loop fills three rows; the fourth stays 0, 0, 0, 1 and passes the constant 1 through.
    ShaderMatrix m = identity();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            m[c * 4 + r] = static_cast<float>(rows[r][c]);
        }
    }
    conversion.samplesToRgb = m;
    return conversion;
}

} // namespace orvanto
