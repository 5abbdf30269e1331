/*
 * Moves pictures through a time-sorted queue: enqueue inserts and trims, and pictureDue takes the
 * newest due one into current_ and erases it with those before it. Both use the same due count and
 * erase what they count as dropped, so no picture is counted twice. Callbacks have their own
 * mutexes and run after the queue lock is released.
 */
#include "MediaPlatform/VideoRenderer.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace orvanto {

VideoRenderer::VideoRenderer(ClockReading clock) : clock_(std::move(clock)) {}

void VideoRenderer::enqueue(VideoSample sample) {
    // Without a clock the time is NaN, for which dueCountLocked returns 0, so nothing is trimmed
    // here.
    const double now = clock_ ? clock_() : std::nan("");
    std::deque<VideoSample> overtaken; // released outside the lock
    {
        std::lock_guard lock(mutex_);
        if (status_ == VideoRendererStatus::failed) {
            return;
        }
        // The refused sample is not queued and no wake-up follows, but pictures already waiting
        // stay and can still be shown.
        if (!sample.pixelBuffer || !sample.presentationTime.isValid() ||
            queue_.size() >= kMaxQueuedSamples) {
            status_ = VideoRendererStatus::failed;
            return;
        }
        // Usually appended; a picture out of order is slotted in after equal times.
        auto position = std::upper_bound(
            queue_.begin(), queue_.end(), sample.presentationTime,
            [](const MediaTime& time, const VideoSample& s) { return time < s.presentationTime; });
        queue_.insert(position, std::move(sample));
        // Keep the newest due picture for the drawer; the ones it overtook can never be shown.
        const std::size_t due = dueCountLocked(now);
        // With pictures at 1.00, 1.04 and 1.08 and the clock at 1.05, two are due: 1.00 is dropped
        // and 1.04 stays for pictureDue.
        if (due > 1) {
            const auto end = queue_.begin() + static_cast<std::ptrdiff_t>(due - 1);
            std::move(queue_.begin(), end, std::back_inserter(overtaken));
            queue_.erase(queue_.begin(), end);
            dropped_ += static_cast<std::int64_t>(due - 1);
        }
    }
    overtaken.clear();
    wake();
}

void VideoRenderer::flush() {
    std::deque<VideoSample> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(queue_);
        status_ = VideoRendererStatus::ok;
    }
    // Buffers go back to their pools outside the lock.
    dropped.clear();
    wake();
}

// Stops at the first picture that is not due, which relies on the queue being sorted. At now =
// 1.0, a picture at 1.0004 is due and one at 1.001 is not.
std::size_t VideoRenderer::dueCountLocked(double now) const {
    std::size_t due = 0;
    if (std::isfinite(now)) {
        while (due < queue_.size() &&
               queue_[due].presentationTime.seconds() <= now + kDueTolerance) {
            ++due;
        }
    }
    return due;
}

void VideoRenderer::wake() {
    // Held during the call, so the callback must not call setWakeUp, which locks the same mutex.
    std::lock_guard lock(wakeMutex_);
    if (wakeUp_) {
        wakeUp_();
    }
}

VideoRendererStatus VideoRenderer::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::optional<VideoSample> VideoRenderer::pictureDue(double now) {
    std::optional<VideoSample> shown;
    std::optional<VideoSample> previous; // released outside the lock
    {
        std::lock_guard lock(mutex_);
        const std::size_t due = dueCountLocked(now);
        if (due == 0) {
            // Repeats the picture on screen without counting it again or telling the observer.
            return current_;
        }
        dropped_ += static_cast<std::int64_t>(due - 1);
        ++displayed_;
        previous = std::move(current_);
        // With three due, entries 0 and 1 count as dropped, entry 2 goes on screen, and all three
        // leave the queue.
        current_ = std::move(queue_[due - 1]);
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(due));
        shown = current_;
    }
    std::lock_guard lock(observerMutex_);
    if (observer_) {
        observer_(*shown, now);
    }
    return shown;
}

std::optional<VideoSample> VideoRenderer::currentPicture() const {
    std::lock_guard lock(mutex_);
    return current_;
}

std::int64_t VideoRenderer::framesDisplayed() const {
    std::lock_guard lock(mutex_);
    return displayed_;
}

std::int64_t VideoRenderer::framesDropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

VideoPerformanceMetrics VideoRenderer::performanceMetrics() const {
    std::lock_guard lock(mutex_);
    // One lock covers both reads, so the total and the dropped count belong to the same moment.
    return VideoPerformanceMetrics{displayed_ + dropped_, dropped_};
}

std::size_t VideoRenderer::queuedCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

std::optional<double> VideoRenderer::nextQueuedTime() const {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) {
        return std::nullopt;
    }
    return queue_.front().presentationTime.seconds();
}

void VideoRenderer::setPresentationObserver(PresentationObserver observer) {
    std::lock_guard lock(observerMutex_);
    observer_ = std::move(observer);
}

void VideoRenderer::setWakeUp(WakeUp wakeUp) {
    std::lock_guard lock(wakeMutex_);
    wakeUp_ = std::move(wakeUp);
}

} // namespace orvanto
