#pragma once
// A rational time: value / timescale seconds. Plain value, copied freely between threads.

#include <compare>
#include <cstdint>

namespace orvanto {

struct MediaTime {
    std::int64_t value = 0;
    std::int32_t timescale = 0; // ticks per second; 0 marks an invalid time

    // The timescale of video sample times and durations.
    static constexpr std::int32_t kVideoTimescale = 90000;

    static constexpr MediaTime zero() { return MediaTime{0, 1}; }
    static constexpr MediaTime invalid() { return MediaTime{0, 0}; }
    // Rounds to the nearest tick of `preferredTimescale` (> 0). A non-finite `seconds`, or one
    // outside the 64-bit tick range, gives invalid().
    static MediaTime fromSeconds(double seconds, std::int32_t preferredTimescale);

    constexpr bool isValid() const { return timescale > 0; }
    // NaN when invalid.
    double seconds() const;
    // The same instant at another timescale, rounded to the nearest tick (half away from
    // zero). Invalid stays invalid.
    MediaTime converted(std::int32_t newTimescale) const;

    // Exact comparison across timescales. Invalid times compare equal to each other and
    // greater than every valid time.
    friend std::strong_ordering operator<=>(const MediaTime& a, const MediaTime& b);
    friend bool operator==(const MediaTime& a, const MediaTime& b) {
        return (a <=> b) == std::strong_ordering::equal;
    }
};

} // namespace orvanto
