/*
 * Derives the clock from an anchor, a clock value paired with a moment, plus the rate times the
 * progress made since. Progress is measured in nanoseconds on the monotonic timebase and in heard
 * frames on the device timebase. Setting the rate writes a new anchor, the start of a device
 * callback pins a waiting anchor and picks the timebase, and the end of a callback stores the
 * report from which the heard position is extrapolated. Functions whose names end in Locked expect
 * mutex_ to be held.
 */
#include "MediaPlatform/RenderSynchronizer.h"

#include <algorithm>
#include <cmath>

namespace orvanto {

namespace {
constexpr double kNanosPerSecond = 1e9;
constexpr std::int64_t kStallNs =
    std::chrono::nanoseconds(RenderSynchronizer::kDeviceStallTimeout).count();

// NaN, infinities and negative rates all become 0, which timeLocked() treats as a stopped clock.
double sanitizedRate(double rate) {
    return std::isfinite(rate) && rate > 0 ? rate : 0.0;
}
} // namespace

std::int64_t RenderSynchronizer::steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The source is called at once, so it must not be empty.
RenderSynchronizer::RenderSynchronizer(TimeSource timeSource) : timeSource_(std::move(timeSource)) {
    anchorNs_ = timeSource_();
}

void RenderSynchronizer::setRate(double rate, double timeSeconds) {
    {
        std::lock_guard lock(mutex_);
        const std::int64_t now = timeSource_();
        // Must come before the new anchor is stored: a stalled device is dropped here using the
        // old anchor. Done later, the switch would compute the time from the new anchorTime_ and
        // an outdated anchorFrame_.
        checkStallLocked(now);
        rate_ = sanitizedRate(rate);
        anchorTime_ = std::isfinite(timeSeconds) ? timeSeconds : 0.0;
        anchorNs_ = now;
        // Waits only for a device that reported recently; otherwise the new timeline starts now.
        anchorPending_ = deviceReportingLocked(now);
        ++generation_;
    }
    // mutex_ is already free, so the observer may read the clock. It must not call setRate() or
    // setChangeObserver(), which would lock this non-recursive mutex again on the same thread.
    std::lock_guard lock(observerMutex_);
    if (changeObserver_) {
        changeObserver_();
    }
}

void RenderSynchronizer::setChangeObserver(std::function<void()> observer) {
    std::lock_guard lock(observerMutex_);
    changeObserver_ = std::move(observer);
}

void RenderSynchronizer::setRate(double rate, MediaTime time) {
    setRate(rate, time.isValid() ? time.seconds() : 0.0);
}

double RenderSynchronizer::currentTime() const {
    std::lock_guard lock(mutex_);
    // Read inside the lock, so the moment cannot predate an anchor that another thread has just
    // written.
    const std::int64_t now = timeSource_();
    checkStallLocked(now);
    return timeLocked(now);
}

double RenderSynchronizer::rate() const {
    std::lock_guard lock(mutex_);
    return rate_;
}

bool RenderSynchronizer::followsAudioDevice() const {
    std::lock_guard lock(mutex_);
    checkStallLocked(timeSource_());
    return timebase_ == Timebase::device;
}

void RenderSynchronizer::attachDevice() {
    std::lock_guard lock(mutex_);
    attached_ = true;
    sampleRate_ = 0;
    framesWritten_ = 0;
    reportHeard_ = 0;
    // Gives the device the full stall timeout to make its first callback.
    reportNs_ = timeSource_();
}

RenderSynchronizer::DeviceTimeline
RenderSynchronizer::beginDeviceCallback(std::int64_t framePosition, int sampleRate, bool hasAudio) {
    std::lock_guard lock(mutex_);
    const std::int64_t now = timeSource_();
    if (sampleRate != sampleRate_) {
        // First callback after attachDevice(): positions start here.
        sampleRate_ = sampleRate;
        framesWritten_ = framePosition;
        reportHeard_ = static_cast<double>(framePosition);
    }
    attached_ = true;

    const auto wanted = hasAudio ? Timebase::device : Timebase::monotonic;
    if (wanted != timebase_) {
        // The value must be taken before timebase_ changes, because timeLocked() computes it with
        // the current timebase. A pending anchor already holds the time to show, so it is left
        // alone.
        if (!anchorPending_) {
            // Continue from the value shown now.
            anchorTime_ = timeLocked(now);
        }
        timebase_ = wanted;
        ++generation_;
        if (!anchorPending_) {
            anchorNs_ = now;
            anchorFrame_ = heardPositionLocked(now);
        }
    }
    if (anchorPending_) {
        // The timeline set by setRate starts with this callback.
        anchorPending_ = false;
        anchorNs_ = now;
        // Anchors at the first frame of this callback, which is not audible yet. With
        // framePosition 48000, 46000 heard and 48000 Hz, the device-driven clock holds its value
        // for 2000 frames, about 42 ms.
        anchorFrame_ = static_cast<double>(framePosition);
    }
    if (timebase_ == Timebase::device) {
        return DeviceTimeline{anchorTime_, rate_, anchorFrame_, sampleRate_, generation_};
    }
    // Monotonic timebase: map device positions through the heard position now.
    return DeviceTimeline{timeLocked(now), rate_, heardPositionLocked(now), sampleRate_,
                          generation_};
}

void RenderSynchronizer::endDeviceCallback(std::int64_t framesWritten, std::int64_t latencyFrames) {
    std::lock_guard lock(mutex_);
    const std::int64_t now = timeSource_();
    // Never step backwards: a callback that came early must not pull the heard position
    // behind what was already extrapolated.
    const double previous = heardPositionLocked(now);
    const double raw = static_cast<double>(framesWritten - latencyFrames);
    // With 48000 written and a latency of 2000, raw is 46000; if 46100 was already extrapolated,
    // 46100 is kept. The upper limit keeps the result within what was handed over. The previous
    // position depends on the old report, so the fields are updated only afterwards.
    reportHeard_ = std::min(std::max(raw, previous), static_cast<double>(framesWritten));
    framesWritten_ = framesWritten;
    latencyFrames_ = latencyFrames;
    reportNs_ = now;
}

void RenderSynchronizer::detachDevice() {
    std::lock_guard lock(mutex_);
    const std::int64_t now = timeSource_();
    // A setRate() still waiting for a callback starts now, as none will follow.
    switchToMonotonicLocked(now);
    attached_ = false;
}

// Gives -1 before the first callback too, when the sample rate is still 0.
double RenderSynchronizer::devicePlayingPosition() const {
    std::lock_guard lock(mutex_);
    const std::int64_t now = timeSource_();
    if (!deviceReportingLocked(now) || sampleRate_ == 0) {
        return -1;
    }
    return heardPositionLocked(now);
}

// A report exactly 250 ms old still counts, matching the strict comparison in checkStallLocked().
bool RenderSynchronizer::deviceReportingLocked(std::int64_t nowNs) const {
    return attached_ && nowNs - reportNs_ <= kStallNs;
}

double RenderSynchronizer::heardPositionLocked(std::int64_t nowNs) const {
    if (sampleRate_ == 0) {
        return reportHeard_;
    }
    // At 48000 Hz, 10 ms after a report of 46000 the position is 46480, unless fewer frames were
    // written. Negative elapsed time counts as 0.
    const double elapsed = static_cast<double>(std::max<std::int64_t>(nowNs - reportNs_, 0));
    const double extrapolated = reportHeard_ + elapsed * sampleRate_ / kNanosPerSecond;
    return std::min(extrapolated, static_cast<double>(framesWritten_));
}

double RenderSynchronizer::timeLocked(std::int64_t nowNs) const {
    if (anchorPending_ || rate_ == 0) {
        return anchorTime_;
    }
    if (timebase_ == Timebase::monotonic) {
        return anchorTime_ + rate_ * static_cast<double>(nowNs - anchorNs_) / kNanosPerSecond;
    }
    // The anchor frame can lie ahead of the heard one, and clamping holds the clock at anchorTime_
    // until it is reached. Afterwards, 24000 frames at 48000 Hz and rate 2 add one second.
    const double frames = std::max(heardPositionLocked(nowNs) - anchorFrame_, 0.0);
    return anchorTime_ + rate_ * frames / sampleRate_;
}

// attached_ stays true, so a device that resumes its callbacks can drive the clock again through
// beginDeviceCallback().
void RenderSynchronizer::checkStallLocked(std::int64_t nowNs) const {
    if (attached_ && nowNs - reportNs_ > kStallNs) {
        // The device froze (or never started): its position stopped, so the clock keeps the
        // value it had and runs on from there on the monotonic time source.
        switchToMonotonicLocked(nowNs);
    }
}

void RenderSynchronizer::switchToMonotonicLocked(std::int64_t nowNs) const {
    if (anchorPending_) {
        anchorPending_ = false; // no callback will come to pin it: start now
    } else if (timebase_ == Timebase::device) {
        anchorTime_ = timeLocked(nowNs);
    } else {
        // Already running on the monotonic source: moving anchorNs_ without updating anchorTime_
        // would lose the time elapsed since the anchor.
        return;
    }
    anchorNs_ = nowNs;
    // The generation changes only with the timebase; starting a pending anchor needs no new one,
    // as setRate() already raised it.
    if (timebase_ == Timebase::device) {
        timebase_ = Timebase::monotonic;
        ++generation_;
    }
}

} // namespace orvanto
