#pragma once
// Watches the pictures handed to the display for the target picture of one seek.
//
// The target of a precise seek to t is the picture containing t; that of a fast seek is the
// first picture at or before t (the key frame the decoder restarts from). A picture of the
// playback before the seek can still be handed over in the moment between the request and
// the renderer's flush; it is recognised by its time, near the clock at the request, and
// skipped — callers choose targets well away from the playing position.
//
// Threads: arm() and waitForHit() on the main thread; pictureHandedOver() on the drawing
// thread. One lock guards the state.

#include "MediaPlatform/MediaSamples.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace orvanto::play {

class SeekWatch {
public:
    // Pictures within this many seconds of the clock at the request are the old playback's.
    static constexpr double kStaleWindow = 0.15;

    // Starts watching for the target of a seek to `target`, requested while the clock
    // showed `clockAtRequest`.
    void arm(double target, bool precise, double clockAtRequest);
    // Drawing thread: a picture was handed to the display at monotonic `nowNs`.
    void pictureHandedOver(const VideoSample& sample, std::int64_t nowNs);
    // Waits until the target picture was handed over; its monotonic time, or nothing on
    // timeout or interruption. Disarms.
    std::optional<std::int64_t> waitForHit(std::chrono::milliseconds timeout,
                                           const std::atomic<bool>& interrupted);
    // Pictures shown after a request that were neither the old playback's nor the target
    // (a seek that landed on the wrong picture).
    int wrongPictures() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable hit_;
    bool armed_ = false;
    double target_ = 0;
    bool precise_ = false;
    double clockAtRequest_ = 0;
    std::optional<std::int64_t> hitNs_;
    int wrongPictures_ = 0;
};

} // namespace orvanto::play
