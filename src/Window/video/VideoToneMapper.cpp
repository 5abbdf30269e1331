/*
 * Turns PQ and HLG pictures into 8-bit SDR pixels on the CPU. For each picture, map() has the
 * scaler write a 16-bit RGBA copy at the output size, lets prepare() bring the lookup tables up to
 * date, then walks the pixels. A pixel goes from signal to linear light by table, through the 3×3
 * gamut matrix, and to sRGB bytes by a second table. HLG takes one more step between, because its
 * gain depends on the luminance of all three channels. The exact curves run only while tables are
 * filled.
 */
#include "Window/video/VideoToneMapper.h"

#include <algorithm>
#include <cmath>

namespace orvanto {

namespace {

// BT.2390 EETF on a PQ signal, as the shader computes it.
double eetf(double signal, double peakPQ, double maxLum, double kneeStart) {
    const double e1 = std::clamp(signal / peakPQ, 0.0, 1.0);
    if (e1 < kneeStart) {
        return e1 * peakPQ;
    }
    // The lower bound on the divisor avoids a division by zero when kneeStart is 1; t is then 0
    // and the result is peakPQ.
    const double t = std::clamp((e1 - kneeStart) / std::max(1.0 - kneeStart, 1e-6), 0.0, 1.0);
    const double t2 = t * t;
    const double t3 = t2 * t;
    // A Hermite spline: at t = 0 it gives kneeStart with slope 1 in e1, so it joins the straight
    // part without a kink, and at t = 1 it flattens out at maxLum.
    const double p = (2 * t3 - 3 * t2 + 1) * kneeStart + (t3 - 2 * t2 + t) * (1 - kneeStart) +
                     (-2 * t3 + 3 * t2) * maxLum;
    return p * peakPQ;
}

// HLG signal → scene light 0…1 (the inverse OETF of BT.2100).
double hlgScene(double e) {
    constexpr double a = 0.17883277;
    constexpr double b = 0.28466892;
    constexpr double c = 0.55991073;
    e = std::clamp(e, 0.0, 1.0);
    // The branches meet: at e = 0.5 both give 1/12, and e = 1 gives 1.
    return e <= 0.5 ? e * e / 3.0 : (std::exp((e - c) / a) + b) / 12.0;
}

double srgbFromLinear(double l) {
    l = std::clamp(l, 0.0, 1.0);
    return l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
}

int signalIndex(std::uint16_t value) {
    // The largest input, 65535, gives 4095, the last of the kSignalSteps entries, so no range
    // check is needed.
    return value >> 4;
}

} // namespace

void VideoToneMapper::prepare(const ColorConversion& conversion) {
    // transfer_ starts as sdr, which map() turns away before calling here, so the first call fills
    // the tables.
    if (conversion.transfer == transfer_ && conversion.sourcePeakPQ == peakPQ_) {
        return;
    }
    transfer_ = conversion.transfer;
    peakPQ_ = conversion.sourcePeakPQ;
    const double peak = conversion.sourcePeakPQ;
    const double maxLum = conversion.eetfMaxLum;
    const double knee = conversion.eetfKneeStart;
    const auto toneMapped = [&](double pq) {
        return nitsFromPQ(eetf(pq, peak, maxLum, knee)) / kSdrWhiteNits;
    };
    for (int i = 0; i < kSignalSteps; ++i) {
        // An entry stands for 16 neighbouring input values, so the curve is taken at the middle of
        // its step.
        const double signal = (i + 0.5) / kSignalSteps;
        signalToLinear_[static_cast<std::size_t>(i)] = static_cast<float>(
            transfer_ == ShaderTransfer::pq ? toneMapped(signal) : hlgScene(signal));
        // Endpoints are exact here because map() rounds to the nearest entry. Entry 1 lies at
        // (1/4095)² of the peak, far finer in the shadows than an even 1/4095.
        const double root = static_cast<double>(i) / (kSignalSteps - 1);
        hlgDisplayToLinear_[static_cast<std::size_t>(i)] =
            static_cast<float>(toneMapped(pqFromNits(root * root * kHlgDisplayPeakNits)));
    }
    // The last entry is 255 once filled, so 0 means not built yet. This table depends on no light
    // level and is built once.
    if (srgb_[kLinearSteps - 1] == 0) {
        for (int i = 0; i < kLinearSteps; ++i) {
            srgb_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
                std::lround(255.0 * srgbFromLinear(static_cast<double>(i) / (kLinearSteps - 1))));
        }
    }
}

bool VideoToneMapper::map(const PixelBuffer& buffer, const ColorConversion& conversion, int width,
                          int height, std::uint8_t* out, int stride) {
    if (conversion.transfer == ShaderTransfer::sdr || width <= 0 || height <= 0) {
        return false;
    }
    // Counted in 16-bit values, not bytes: a width of 1920 gives 7680 values, passed to the scaler
    // as 15360 bytes.
    const std::size_t wideStride = static_cast<std::size_t>(width) * 4;
    wide_.resize(wideStride * static_cast<std::size_t>(height));
    if (!scaler_.scale(buffer, width, height, PictureScaler::Layout::rgba64,
                       reinterpret_cast<std::uint8_t*>(wide_.data()),
                       static_cast<int>(wideStride * sizeof(std::uint16_t)))) {
        return false;
    }
    prepare(conversion);

    // Column-major 4×4 → row-major 3×3.
    float gamut[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Row r, column c sits at c * 4 + r, so row 0, column 2 is element 8.
            gamut[r][c] = conversion.gamut[static_cast<std::size_t>(c * 4 + r)];
        }
    }
    constexpr float kLumaR = 0.2627f;
    constexpr float kLumaG = 0.6780f;
    constexpr float kLumaB = 0.0593f;
    const bool hlg = transfer_ == ShaderTransfer::hlg;
    const auto toSrgb = [this](float linear) {
        // The gamut matrix can give values below 0 or above 1; without the clamp the index could
        // leave the table.
        const float clamped = std::clamp(linear, 0.0f, 1.0f);
        return srgb_[static_cast<std::size_t>(clamped * (kLinearSteps - 1) + 0.5f)];
    };
    for (int y = 0; y < height; ++y) {
        const std::uint16_t* in = wide_.data() + static_cast<std::size_t>(y) * wideStride;
        std::uint8_t* row = out + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x, in += 4, row += 4) {
            float r = signalToLinear_[static_cast<std::size_t>(signalIndex(in[0]))];
            float g = signalToLinear_[static_cast<std::size_t>(signalIndex(in[1]))];
            float b = signalToLinear_[static_cast<std::size_t>(signalIndex(in[2]))];
            if (hlg) {
                // The OOTF (system gamma 1.2 on luminance), then the roll-off per channel on
                // display light, looked up by its square root for precision in the shadows.
                const float ys = std::max(kLumaR * r + kLumaG * g + kLumaB * b, 1e-6f);
                // One gain for all three channels keeps their ratios. For a grey of 0.5 it is
                // about 0.871, giving 0.435 = 0.5^1.2, whose root 0.660 selects entry 2702.
                const float gain = std::pow(ys, 0.2f);
                const auto display = [&](float scene) {
                    const float root = std::sqrt(std::clamp(gain * scene, 0.0f, 1.0f));
                    return hlgDisplayToLinear_[static_cast<std::size_t>(root * (kSignalSteps - 1) +
                                                                        0.5f)];
                };
                r = display(r);
                g = display(g);
                b = display(b);
            }
            const float r709 = gamut[0][0] * r + gamut[0][1] * g + gamut[0][2] * b;
            const float g709 = gamut[1][0] * r + gamut[1][1] * g + gamut[1][2] * b;
            const float b709 = gamut[2][0] * r + gamut[2][1] * g + gamut[2][2] * b;
            row[0] = toSrgb(b709);
            row[1] = toSrgb(g709);
            row[2] = toSrgb(r709);
            row[3] = 255;
        }
    }
    return true;
}

} // namespace orvanto
