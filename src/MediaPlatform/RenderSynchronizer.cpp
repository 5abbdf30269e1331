#include "MediaPlatform/RenderSynchronizer.h"

#include <algorithm>
#include <cmath>

namespace orvanto {

namespace {
constexpr double kNanosPerSecond = 1e9;

double sanitizedRate(double rate) {
    return std::isfinite(rate) && rate > 0 ? rate : 0.0;
}
} // namespace

std::int64_t RenderSynchronizer::steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

RenderSynchronizer::RenderSynchronizer(MonotonicClock clock) : clock_(std::move(clock)) {
    anchorNs_ = clock_();
}

void RenderSynchronizer::setRate(double rate, double timeSeconds) {
    std::lock_guard lock(mutex_);
    const std::int64_t now = clock_();
    fallBackIfStalledLocked(now);
    rate_ = sanitizedRate(rate);
    anchorTime_ = std::isfinite(timeSeconds) ? timeSeconds : 0.0;
    ++generation_;
    if (timebase_ == Timebase::monotonic) {
        anchorNs_ = now;
    } else {
        anchorPending_ = true;
    }
}

void RenderSynchronizer::setRate(double rate, MediaTime time) {
    setRate(rate, time.isValid() ? time.seconds() : 0.0);
}

double RenderSynchronizer::currentTime() const {
    std::lock_guard lock(mutex_);
    const std::int64_t now = clock_();
    fallBackIfStalledLocked(now);
    return timeLocked(now);
}

double RenderSynchronizer::rate() const {
    std::lock_guard lock(mutex_);
    return rate_;
}

RenderSynchronizer::DeviceTimeline
RenderSynchronizer::beginDeviceCallback(std::int64_t framePosition, int sampleRate) {
    std::lock_guard lock(mutex_);
    const std::int64_t now = clock_();
    if (timebase_ == Timebase::device && sampleRate_ == 0) {
        // First callback after attachDevice(): positions start here.
        sampleRate_ = sampleRate;
        framesWritten_ = framePosition;
        reportHeard_ = static_cast<double>(framePosition);
        reportNs_ = now;
    }
    if (timebase_ == Timebase::monotonic || sampleRate != sampleRate_) {
        // Take over from the monotonic clock at the value it shows now; the device's first
        // frame of this callback is where that value is heard.
        anchorTime_ = timeLocked(now);
        timebase_ = Timebase::device;
        sampleRate_ = sampleRate;
        anchorFrame_ = framePosition;
        anchorPending_ = false;
        framesWritten_ = framePosition;
        reportHeard_ = static_cast<double>(framePosition);
        reportNs_ = now;
        ++generation_;
    } else if (anchorPending_) {
        anchorFrame_ = framePosition;
        anchorPending_ = false;
    }
    return DeviceTimeline{anchorTime_, rate_, anchorFrame_, sampleRate_, generation_};
}

void RenderSynchronizer::attachDevice() {
    std::lock_guard lock(mutex_);
    const std::int64_t now = clock_();
    anchorTime_ = timeLocked(now);
    timebase_ = Timebase::device;
    sampleRate_ = 0; // the first callback names the rate and pins the anchor
    anchorPending_ = true;
    framesWritten_ = 0;
    reportHeard_ = 0;
    reportNs_ = now;
    ++generation_;
}

void RenderSynchronizer::endDeviceCallback(std::int64_t framesWritten, std::int64_t latencyFrames) {
    std::lock_guard lock(mutex_);
    if (timebase_ != Timebase::device) {
        return;
    }
    const std::int64_t now = clock_();
    // Never step backwards: a callback that came early must not pull the heard position
    // behind what was already extrapolated.
    const double previous = heardPositionLocked(now);
    const double raw = static_cast<double>(framesWritten - latencyFrames);
    reportHeard_ = std::min(std::max(raw, previous), static_cast<double>(framesWritten));
    framesWritten_ = framesWritten;
    latencyFrames_ = latencyFrames;
    reportNs_ = now;
}

void RenderSynchronizer::detachDevice() {
    std::lock_guard lock(mutex_);
    if (timebase_ == Timebase::device) {
        reanchorMonotonicLocked(clock_());
    }
}

double RenderSynchronizer::devicePlayingPosition() const {
    std::lock_guard lock(mutex_);
    if (timebase_ != Timebase::device) {
        return -1;
    }
    return heardPositionLocked(clock_());
}

double RenderSynchronizer::heardPositionLocked(std::int64_t nowNs) const {
    const double elapsed = static_cast<double>(std::max<std::int64_t>(nowNs - reportNs_, 0));
    const double extrapolated = reportHeard_ + elapsed * sampleRate_ / kNanosPerSecond;
    return std::min(extrapolated, static_cast<double>(framesWritten_));
}

double RenderSynchronizer::timeLocked(std::int64_t nowNs) const {
    if (timebase_ == Timebase::monotonic) {
        return anchorTime_ + rate_ * static_cast<double>(nowNs - anchorNs_) / kNanosPerSecond;
    }
    if (anchorPending_ || rate_ == 0) {
        return anchorTime_;
    }
    const double heard = heardPositionLocked(nowNs);
    const double frames = std::max(heard - static_cast<double>(anchorFrame_), 0.0);
    return anchorTime_ + rate_ * frames / sampleRate_;
}

void RenderSynchronizer::fallBackIfStalledLocked(std::int64_t nowNs) const {
    if (timebase_ == Timebase::device &&
        nowNs - reportNs_ > std::chrono::nanoseconds(kDeviceStallTimeout).count()) {
        reanchorMonotonicLocked(nowNs);
    }
}

void RenderSynchronizer::reanchorMonotonicLocked(std::int64_t nowNs) const {
    // A stall freezes the device position: the clock keeps the value it had when reports
    // stopped and runs on from there.
    anchorTime_ = timeLocked(nowNs);
    anchorNs_ = nowNs;
    timebase_ = Timebase::monotonic;
    anchorPending_ = false;
    ++generation_;
}

} // namespace orvanto
