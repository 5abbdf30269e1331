#include "MediaPlatform/NullDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvanto {

NullDisplay::NullDisplay(std::shared_ptr<DisplayLayer> layer, std::chrono::milliseconds longestWait)
    : layer_(std::move(layer)), longestWait_(longestWait), thread_([this] { run(); }) {
    // The wake-up only flags and notifies: it runs on the engine's thread.
    layer_->setWakeUp([this] {
        {
            std::lock_guard lock(mutex_);
            woken_ = true;
        }
        wake_.notify_all();
    });
}

NullDisplay::~NullDisplay() {
    layer_->setWakeUp(nullptr); // waits for a wake-up in progress
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

std::chrono::nanoseconds NullDisplay::nextWait() const {
    const std::optional<double> due = layer_->nextDueTime();
    if (!due) {
        return longestWait_; // nothing queued, or the clock stands still: a wake-up will come
    }
    const auto& clock = layer_->synchronizer();
    const double rate = clock->rate();
    const double seconds = rate > 0 ? (*due - clock->currentTime()) / rate : 0.0;
    if (!(seconds > 0)) {
        return std::chrono::nanoseconds(0);
    }
    const auto wait = std::chrono::nanoseconds(static_cast<std::int64_t>(std::ceil(seconds * 1e9)));
    return std::min<std::chrono::nanoseconds>(wait, longestWait_);
}

void NullDisplay::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        woken_ = false;
        lock.unlock();
        layer_->copyDisplayedPicture();
        auto wait = nextWait();
        if (wait == std::chrono::nanoseconds(0)) {
            // Due already but not taken (the clock's smoothing lags a hair behind the
            // prediction): look again very soon rather than spin.
            wait = std::chrono::milliseconds(1);
        }
        const auto until = std::chrono::steady_clock::now() + wait;
        lock.lock();
        wake_.wait_until(lock, until, [this] { return stopping_ || woken_; });
    }
}

} // namespace orvanto
