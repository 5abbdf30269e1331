/*
 * Picks which handed-over pictures to keep and which one is on screen. Both functions scan from
 * the newest end, so they rely on oldest-first order.
 */
#include "PlaybackCore/Engine/RecentFrames.h"

#include "PlaybackCore/Engine/EnginePolicy.h"

namespace orvanto {

using EnginePolicy::recentFramesLimit;
using EnginePolicy::timeEpsilon;

void RecentFrames::prune(std::deque<RecentFrame>& frames, double now) {
    // The newest entry already due stays as the picture on screen; older ones go.
    for (std::size_t i = frames.size(); i-- > 0;) {
        // With times 1, 2, 3 and now 2.5, the scan stops at 2 and erases only 1. When no entry is
        // due, nothing goes here.
        if (frames[i].time <= now + timeEpsilon) {
            frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    while (frames.size() > recentFramesLimit) {
        frames.pop_front();
    }
}

std::optional<RecentFrame> RecentFrames::displayed(const std::deque<RecentFrame>& frames,
                                                   double t) {
    if (frames.empty()) {
        return std::nullopt;
    }
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        if (it->time <= t + timeEpsilon) {
            return *it;
        }
    }
    return frames.front();
}

} // namespace orvanto
