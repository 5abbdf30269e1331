#include "MediaPlatform/NullDisplay.h"

#include <algorithm>
#include <cmath>

namespace orvanto {

NullDisplay::NullDisplay(std::shared_ptr<DisplayLayer> layer, std::chrono::milliseconds interval)
    : layer_(std::move(layer)), interval_(interval), thread_([this] { run(); }) {}

NullDisplay::~NullDisplay() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

namespace {

// Longest sleep on a prediction: a seek or rate change is noticed within this, as a 60 Hz
// display would notice it.
constexpr std::chrono::milliseconds kLongestPredictedWait{16};
// Asking again when the predicted picture was not due yet: container timestamps rounded to
// the millisecond can put a picture just past the end of the one before it.
constexpr std::chrono::milliseconds kRetryWait{1};

} // namespace

std::chrono::nanoseconds NullDisplay::nextWait(const std::optional<VideoSample>& shown,
                                               bool handedOver) {
    const double rate = layer_->synchronizer()->rate();
    if (!shown || !(rate > 0) || !shown->presentationTime.isValid() || !shown->duration.isValid()) {
        return interval_;
    }
    // The next picture is due when the clock reaches the end of the one on screen (also after
    // waking a little early, when the clock's smoothing had not quite reached it).
    const double due = shown->presentationTime.seconds() + shown->duration.seconds();
    const double wait = (due - layer_->synchronizer()->currentTime()) / rate;
    if (!(wait > 0)) {
        // Late: ask again at once after a new picture; soon when the next one was only just
        // predicted (not quite due after all); every interval when it is overdue (not there).
        if (handedOver) {
            return std::chrono::nanoseconds(0);
        }
        const std::chrono::duration<double> overdue(-wait);
        return overdue < interval_ ? std::min<std::chrono::nanoseconds>(kRetryWait, interval_)
                                   : interval_;
    }
    const auto nanos = std::chrono::nanoseconds(static_cast<std::int64_t>(std::ceil(wait * 1e9)));
    return std::min<std::chrono::nanoseconds>(nanos, kLongestPredictedWait);
}

void NullDisplay::run() {
    std::optional<MediaTime> lastShown;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        lock.unlock();
        const std::optional<VideoSample> shown = layer_->copyDisplayedPicture();
        const bool handedOver = shown && shown->presentationTime != lastShown;
        if (shown) {
            lastShown = shown->presentationTime;
        }
        const auto next = std::chrono::steady_clock::now() + nextWait(shown, handedOver);
        lock.lock();
        wake_.wait_until(lock, next, [this] { return stopping_; });
    }
}

} // namespace orvanto
