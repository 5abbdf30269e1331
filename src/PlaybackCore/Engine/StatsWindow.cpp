/*
 * Turns raw counters into rates once the window has run long enough, dividing by the time really
 * elapsed rather than a nominal second.
 */
#include "PlaybackCore/Engine/StatsWindow.h"

#include "PlaybackCore/Engine/EnginePolicy.h"

namespace orvanto {

using EnginePolicy::bitRateHistoryLimit;
using EnginePolicy::statsWindowNanos;

bool StatsWindow::roll(std::uint64_t now, PlaybackStats& stats) {
    // The times are unsigned, so an earlier `now` would wrap to a huge elapsed value and close the
    // window.
    if (now < start) {
        return false;
    }
    const std::uint64_t elapsed = now - start;
    if (elapsed <= statsWindowNanos) {
        return false;
    }
    const double seconds = static_cast<double>(elapsed) / 1e9;
    // 2,500,000 bytes over 2 s give 10,000,000 bits per second.
    stats.inputBitRate =
        static_cast<std::int64_t>(static_cast<double>(bytesThisSecond) * 8.0 / seconds);
    stats.inputBitRateHistory.push_back(stats.inputBitRate);
    if (stats.inputBitRateHistory.size() > bitRateHistoryLimit) {
        stats.inputBitRateHistory.erase(stats.inputBitRateHistory.begin(),
                                        stats.inputBitRateHistory.end() - bitRateHistoryLimit);
    }
    stats.renderedFPS = static_cast<double>(framesThisSecond) / seconds;
    // Avoids dividing by zero; 120,000,000 ns over 30 samples give 4 ms.
    if (decodeSamples > 0) {
        stats.averageDecodeMilliseconds =
            static_cast<double>(decodeNanos) / static_cast<double>(decodeSamples) / 1e6;
    }
    bytesThisSecond = 0;
    framesThisSecond = 0;
    decodeNanos = 0;
    decodeSamples = 0;
    start = now;
    return true;
}

} // namespace orvanto
