#include "play/SeekWatch.h"

#include <cmath>

namespace orvanto::play {

namespace {
// Picture times are 90 kHz values; this covers their rounding.
constexpr double kTimeTolerance = 0.0005;
// The display hands over only the newest due picture. When its thread runs late (a busy
// machine), the target picture can be overtaken before it is shown; a first picture this
// little past the target then means the seek landed and the target was due, not a miss.
constexpr double kOvertakenWindow = 0.5;
} // namespace

void SeekWatch::arm(double target, bool precise, double clockAtRequest) {
    std::lock_guard lock(mutex_);
    armed_ = true;
    target_ = target;
    precise_ = precise;
    clockAtRequest_ = clockAtRequest;
    hitNs_.reset();
}

void SeekWatch::pictureHandedOver(const VideoSample& sample, std::int64_t nowNs) {
    {
        std::lock_guard lock(mutex_);
        if (!armed_ || hitNs_) {
            return;
        }
        const double time = sample.presentationTime.seconds();
        const double end = sample.endSeconds();
        if (std::abs(time - clockAtRequest_) <= kStaleWindow) {
            return;
        }
        const bool atOrBefore = time <= target_ + kTimeTolerance;
        const bool contains = atOrBefore && end > target_ - kTimeTolerance;
        const bool overtaken =
            time > target_ + kTimeTolerance && time - target_ <= kOvertakenWindow;
        if (!overtaken && (precise_ ? !contains : !atOrBefore)) {
            ++wrongPictures_;
            return;
        }
        hitNs_ = nowNs;
    }
    hit_.notify_all();
}

std::optional<std::int64_t> SeekWatch::waitForHit(std::chrono::milliseconds timeout,
                                                  const std::atomic<bool>& interrupted) {
    std::unique_lock lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!hitNs_ && !interrupted.load() && std::chrono::steady_clock::now() < deadline) {
        // Short waits: the interruption flag is set from a signal handler, which cannot notify.
        hit_.wait_for(lock, std::chrono::milliseconds(5));
    }
    armed_ = false;
    return hitNs_;
}

int SeekWatch::wrongPictures() const {
    std::lock_guard lock(mutex_);
    return wrongPictures_;
}

} // namespace orvanto::play
