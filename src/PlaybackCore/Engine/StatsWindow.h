#pragma once
// The counters of one statistics window and the rule that closes it. Used on the engine's
// queue; a plain value.

#include "PlaybackCore/State/PlaybackStats.h"

#include <cstdint>

namespace orvanto {

// Counters of one statistics window and the rule that closes it.
struct StatsWindow {
    std::uint64_t decodeNanos = 0;
    std::int64_t decodeSamples = 0;
    std::int64_t bytesThisSecond = 0;
    std::int64_t framesThisSecond = 0;
    std::uint64_t start = 0; // monotonic nanoseconds

    // When more than a second has passed since `start`: writes inputBitRate (appending it
    // to the history, at most 60 kept), renderedFPS and averageDecodeMilliseconds (kept when
    // no picture was decoded) into `stats`, resets the counters, restarts the window at
    // `now` and returns true. Otherwise changes nothing and returns false.
    bool roll(std::uint64_t now, PlaybackStats& stats);
    // Nothing was counted since the window started.
    bool isEmpty() const {
        return decodeNanos == 0 && decodeSamples == 0 && bytesThisSecond == 0 &&
               framesThisSecond == 0;
    }
};

} // namespace orvanto
