#include "MediaPlatform/VideoRenderer.h"

#include <algorithm>
#include <cmath>

namespace orvanto {

void VideoRenderer::enqueue(VideoSample sample) {
    std::lock_guard lock(mutex_);
    if (status_ == VideoRendererStatus::failed) {
        return;
    }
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
}

void VideoRenderer::flush() {
    std::deque<VideoSample> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(queue_);
        status_ = VideoRendererStatus::ok;
    }
    // Buffers go back to their pools outside the lock.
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
        std::size_t due = 0; // number of queued pictures whose time has come
        if (std::isfinite(now)) {
            while (due < queue_.size() &&
                   queue_[due].presentationTime.seconds() <= now + kDueTolerance) {
                ++due;
            }
        }
        if (due == 0) {
            return current_;
        }
        dropped_ += static_cast<std::int64_t>(due - 1);
        ++displayed_;
        previous = std::move(current_);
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
    return VideoPerformanceMetrics{displayed_ + dropped_, dropped_};
}

void VideoRenderer::loadVideoPerformanceMetrics(
    const std::function<void(std::optional<VideoPerformanceMetrics>)>& completion) const {
    completion(performanceMetrics());
}

std::size_t VideoRenderer::queuedCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void VideoRenderer::setPresentationObserver(PresentationObserver observer) {
    std::lock_guard lock(observerMutex_);
    observer_ = std::move(observer);
}

} // namespace orvanto
