#pragma once
// The pictures most recently handed to the video renderer, kept for frame stepping and
// capture, and the pure rules over that list. Used on the engine's queue.

#include "MediaPlatform/PixelBuffer.h"

#include <deque>
#include <optional>

namespace orvanto {

// A picture handed to the video renderer, kept for stepping and capture.
struct RecentFrame {
    double time = 0;     // presentation time, seconds
    double duration = 0; // seconds
    PixelBufferRef buffer;
};

// Pure rules over the recent-frames list (oldest first); exposed for tests.
namespace RecentFrames {
// Drops every entry before the newest one whose time is at most `now` (+ slack), then the
// oldest entries beyond the limit.
void prune(std::deque<RecentFrame>& frames, double now);
// The picture on screen at `t`: the newest entry whose time is at most t (+ slack); the
// oldest entry when none qualifies; none when the list is empty.
std::optional<RecentFrame> displayed(const std::deque<RecentFrame>& frames, double t);
} // namespace RecentFrames

} // namespace orvanto
