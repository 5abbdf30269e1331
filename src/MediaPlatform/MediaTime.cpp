/*
 * Converts and compares rational times in 128-bit integers, so products of ticks and timescales
 * cannot overflow; only the conversions from and to seconds go through floating point. Results
 * that do not fit 64-bit ticks become invalid.
 */
#include "MediaPlatform/MediaTime.h"

#include <cmath>
#include <limits>

namespace orvanto {

namespace {

using Wide = __int128;

// Rounds numerator / denominator (denominator > 0) to the nearest integer, halves away
// from zero.
Wide divideRounded(Wide numerator, Wide denominator) {
    // Division truncates toward zero, so half is added to the magnitude: 7/2 gives (7 + 1)/2 = 4,
    // and -7/2 gives -4.
    const Wide half = denominator / 2;
    return numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator);
}

} // namespace

MediaTime MediaTime::fromSeconds(double seconds, std::int32_t preferredTimescale) {
    if (preferredTimescale <= 0 || !std::isfinite(seconds)) {
        return invalid();
    }
    const double ticks = std::round(seconds * preferredTimescale);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    // Checked before the cast, which is undefined for a value out of range; a product that
    // overflowed to infinity fails here too.
    if (!(ticks > -kLimit && ticks < kLimit)) {
        return invalid();
    }
    return MediaTime{static_cast<std::int64_t>(ticks), preferredTimescale};
}

double MediaTime::seconds() const {
    if (!isValid()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return static_cast<double>(value) / timescale;
}

MediaTime MediaTime::converted(std::int32_t newTimescale) const {
    if (!isValid() || newTimescale <= 0) {
        return invalid();
    }
    if (newTimescale == timescale) {
        return *this;
    }
    // Multiplying first keeps the precision: 1024 ticks at 48000 become 1024 × 90000 / 48000 =
    // 1920 at 90000.
    const Wide ticks = divideRounded(static_cast<Wide>(value) * newTimescale, timescale);
    if (ticks > std::numeric_limits<std::int64_t>::max() ||
        ticks < std::numeric_limits<std::int64_t>::min()) {
        return invalid();
    }
    return MediaTime{static_cast<std::int64_t>(ticks), newTimescale};
}

std::strong_ordering operator<=>(const MediaTime& a, const MediaTime& b) {
    if (!a.isValid() || !b.isValid()) {
        return b.isValid() <=> a.isValid(); // invalid sorts after every valid time
    }
    // Cross-multiplying by positive timescales keeps the order without rounding: 1/2 and 2/4 both
    // give 4, hence equal.
    const Wide left = static_cast<Wide>(a.value) * b.timescale;
    const Wide right = static_cast<Wide>(b.value) * a.timescale;
    return left <=> right;
}

} // namespace orvanto
